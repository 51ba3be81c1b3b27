/*
 * Turns strings into OpenGL textures of white, premultiplied text and keeps them in a map keyed by
 * text, size, weight, wrap width and alignment column. A request that misses the map is decoded
 * from UTF-8, broken into lines, rasterised into a one-byte coverage bitmap and uploaded. The
 * frame counter links requests to clean-up: a request stamps its entry with it, and `endFrame`
 * advances it and deletes entries left unstamped too long. `init` has to run before `get` can draw
 * anything, and a GL context must be current for `get`, `endFrame` and the destructor.
 */
#include "window/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "window/GlHeaders.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace window {

std::string findFontFile(bool bold) {
    const std::vector<std::string> candidates =
        bold ? std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                        "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"}
             : std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "/usr/share/fonts/TTF/DejaVuSans.ttf"};
    for (auto& c : candidates)
        if (std::filesystem::exists(c)) return c;
    return "";
}

// One font file in memory (stb_truetype reads glyphs straight from it).
struct TextRenderer::Face {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};

    static std::unique_ptr<Face> load(const std::string& path) {
        if (path.empty()) return nullptr;
        std::ifstream in(path, std::ios::binary);
        auto face = std::make_unique<Face>();
        face->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that could not be read leaves `bytes` empty, and -1 then skips the font parser.
        // Index 0 is the first font in the file.
        int offset = face->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->bytes.data(), 0);
        // `info` keeps a pointer into `bytes`, so the buffer must not be resized or replaced while
        // the face is in use.
        if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes.data(), offset)) return nullptr;
        return face;
    }
};

namespace {

// The code points of a UTF-8 text; a broken sequence reads as U+FFFD and the text goes on.
std::vector<int> decodeUtf8(const std::string& text) {
    std::vector<int> out;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one. The bytes C3 A9 give length 2 and start `cp` at 3, then A9 adds 41: 3 * 64 + 41 =
        // 233, which is é.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        int cp = len == 1 ? c : len == 2 ? c & 31 : len == 3 ? c & 15 : c & 7;
        bool ok = len > 0 && i + static_cast<size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            auto n = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (n >> 6) == 2;
            cp = (cp << 6) | (n & 63);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence only one byte is skipped, so C3 followed by "A" yields U+FFFD
        // and then the "A" itself.
        i += ok ? static_cast<size_t>(len) : 1;
    }
    return out;
}

struct Line {
    std::vector<int> glyphs;
    float width = 0;
};

}  // namespace

// Defined here because `unique_ptr<Face>` needs the complete `Face`, which the header only
// declares.
TextRenderer::TextRenderer() = default;

TextRenderer::~TextRenderer() {
    for (auto& [key, e] : entries)
        if (e.tex.texture) glDeleteTextures(1, &e.tex.texture);
}

bool TextRenderer::init(std::string& error) {
    regular = Face::load(findFontFile(false));
    bold = Face::load(findFontFile(true));
    // One face is enough, since `get` substitutes whichever face was loaded for the other.
    if (!regular && !bold) {
        error = "no DejaVu font found (Debian package fonts-dejavu-core)";
        return false;
    }
    return true;
}

const TextTexture& TextRenderer::get(const std::string& text, int pixelSize, bool boldFace, int wrapWidth,
                                     engine::TextAnchor alignment) {
    static const TextTexture kNone;
    // Clamping comes before the key is built, so sizes 2 and 4 share one entry.
    pixelSize = std::clamp(pixelSize, 4, 400);
    wrapWidth = std::max(wrapWidth, 0);
    // Only the column shapes the texture; upper, middle and lower anchors therefore share it.
    int column = static_cast<int>(alignment) % 3;
    Key key{text, pixelSize, boldFace, wrapWidth, column};
    auto it = entries.find(key);
    if (it != entries.end()) {
        it->second.lastUsed = frame;
        return it->second.tex;
    }
    if (text.empty()) return kNone;
    Face* face = boldFace && bold ? bold.get() : regular ? regular.get() : bold.get();
    if (!face) return kNone;
    const stbtt_fontinfo& font = face->info;
    float scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    // Advance and kerning are both in font units, so they are summed before scaling; `next` is 0
    // at the end of a line.
    auto advance = [&](int cp, int next) {
        int adv = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, cp, &adv, &bearing);
        if (next) adv += stbtt_GetCodepointKernAdvance(&font, cp, next);
        return static_cast<float>(adv) * scale;
    };
    auto measure = [&](const std::vector<int>& glyphs) {
        float w = 0;
        for (size_t i = 0; i < glyphs.size(); ++i) w += advance(glyphs[i], i + 1 < glyphs.size() ? glyphs[i + 1] : 0);
        return w;
    };

    // Lines: the text's own line breaks, then words moved down while a line is wider than the wrap.
    std::vector<Line> lines(1);
    std::vector<int> all = decodeUtf8(text);
    // A line break opens a new line even at the end of the text, so a trailing one still adds to
    // the height.
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\n') {
            if (i < all.size()) lines.emplace_back();
            continue;
        }
        // Fetched anew for each glyph, because growing `lines` can move its elements.
        Line& line = lines.back();
        line.glyphs.push_back(all[i]);
        // A space never causes a wrap, because trailing spaces are removed before the final
        // measuring.
        if (wrapWidth <= 0 || all[i] == ' ' || measure(line.glyphs) <= static_cast<float>(wrapWidth)) continue;
        auto space = std::find(line.glyphs.rbegin(), line.glyphs.rend(), ' ');
        if (space == line.glyphs.rend()) continue;  // one long word: it overflows rather than breaking apart
        // `space.base()` points just past the last space. The word is copied before the erase,
        // which also removes that space: "ab cd" overflowing at "d" becomes "ab" and "cd".
        std::vector<int> moved(space.base(), line.glyphs.end());
        line.glyphs.erase(space.base() - 1, line.glyphs.end());
        lines.push_back({moved, 0});
    }
    float widest = 0;
    // Trailing spaces go first, otherwise they would push centred and right-aligned lines to the
    // left.
    for (Line& line : lines) {
        while (!line.glyphs.empty() && line.glyphs.back() == ' ') line.glyphs.pop_back();
        line.width = measure(line.glyphs);
        widest = std::max(widest, line.width);
    }
    // `descent` is negative below the baseline, so subtracting it gives the full extent. The gap
    // counts only between lines: with a height of 24 and a skip of 26, three lines need 24 + 2 *
    // 26 = 76 rows.
    int lineHeight = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * scale));
    int lineSkip = static_cast<int>(std::ceil(static_cast<float>(ascent - descent + gap) * scale));
    // Text made only of spaces or line breaks measures 0, and the minimum keeps the texture from
    // having no width.
    int width = std::max(1, static_cast<int>(std::ceil(widest)));
    int height = lineHeight + lineSkip * static_cast<int>(lines.size() - 1);
    float baseline = static_cast<float>(ascent) * scale;

    // Coverage, row 0 at the top; each glyph drawn at its sub-pixel place and added on.
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::vector<uint8_t> glyph;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        float x = column == 0 ? 0 : column == 1 ? (widest - line.width) / 2 : widest - line.width;
        float top = static_cast<float>(lineSkip) * static_cast<float>(l);
        for (size_t i = 0; i < line.glyphs.size(); ++i) {
            int cp = line.glyphs[i];
            // The pen position is split: at x = 10.25 the rasteriser gets the shift 0.25 and the
            // whole 10 goes into `ox`.
            float shiftX = x - std::floor(x);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetCodepointBitmapBoxSubpixel(&font, cp, scale, scale, shiftX, 0, &x0, &y0, &x1, &y1);
            int gw = x1 - x0, gh = y1 - y0;
            // Glyphs without ink, such as a space, have an empty box and only move the pen.
            if (gw > 0 && gh > 0) {
                glyph.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
                stbtt_MakeCodepointBitmapSubpixel(&font, glyph.data(), gw, gh, gw, scale, scale, shiftX, 0, cp);
                int ox = static_cast<int>(std::floor(x)) + x0;
                // `y0` is measured downwards from the baseline, so it is negative for a glyph that
                // rises above it.
                int oy = static_cast<int>(std::lround(top + baseline)) + y0;
                for (int gy = 0; gy < gh; ++gy) {
                    int py = oy + gy;
                    // Glyph boxes may reach past the measured advances, so pixels outside the
                    // bitmap are dropped here and in the column loop.
                    if (py < 0 || py >= height) continue;
                    for (int gx = 0; gx < gw; ++gx) {
                        int px = ox + gx;
                        if (px < 0 || px >= width) continue;
                        uint8_t& c =
                            coverage[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
                        // Neighbouring glyphs can overlap; the sum is taken as an int and capped,
                        // so 200 + 100 gives 255 instead of wrapping to 44.
                        c = static_cast<uint8_t>(std::min(255, c + glyph[static_cast<size_t>(gy * gw + gx)]));
                    }
                }
            }
            // The same advance as in `measure`, so the pen ends at the width used for alignment.
            x += advance(cp, i + 1 < line.glyphs.size() ? line.glyphs[i + 1] : 0);
        }
    }
    // White, premultiplied as every picture the window blends; GL's rows start at the bottom.
    std::vector<uint8_t> pixels(coverage.size() * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t a = coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // Flips the rows: in a bitmap 20 high, row 0 is written to row 19.
            size_t at = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            pixels[at] = pixels[at + 1] = pixels[at + 2] = pixels[at + 3] = a;
        }
    Entry e;
    e.tex.width = width;
    e.tex.height = height;
    e.lastUsed = frame;
    glGenTextures(1, &e.tex.texture);
    glBindTexture(GL_TEXTURE_2D, e.tex.texture);
    // This setting and the texture binding stay in place after the return.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.tex.width, e.tex.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Map nodes do not move on insertion, so the returned reference holds until `endFrame` erases
    // the entry.
    return entries.emplace(key, e).first->second.tex;
}

void TextRenderer::endFrame() {
    ++frame;
    for (auto it = entries.begin(); it != entries.end();) {
        // An entry last used in frame 10 survives frame 190 and goes when the counter reaches 191.
        if (frame - it->second.lastUsed > 180) {
            if (it->second.tex.texture) glDeleteTextures(1, &it->second.tex.texture);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace window
