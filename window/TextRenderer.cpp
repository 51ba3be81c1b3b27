#include "window/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "window/GlHeaders.h"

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

TextRenderer::~TextRenderer() {
    for (auto& [key, e] : entries)
        if (e.tex.texture) glDeleteTextures(1, &e.tex.texture);
    for (auto& [key, f] : fonts)
        if (f) TTF_CloseFont(f);
    if (started) TTF_Quit();
}

bool TextRenderer::init(std::string& error) {
    if (TTF_Init() != 0) {
        error = std::string("the font library did not start: ") + TTF_GetError();
        return false;
    }
    started = true;
    regularPath = findFontFile(false);
    boldPath = findFontFile(true);
    if (regularPath.empty() && boldPath.empty()) {
        error = "no DejaVu font found (Debian package fonts-dejavu-core)";
        return false;
    }
    if (regularPath.empty()) regularPath = boldPath;
    if (boldPath.empty()) boldPath = regularPath;
    return true;
}

TTF_Font* TextRenderer::font(int pixelSize, bool bold) {
    auto key = std::make_pair(pixelSize, bold);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = started ? TTF_OpenFont((bold ? boldPath : regularPath).c_str(), pixelSize) : nullptr;
    fonts[key] = f;
    return f;
}

const TextTexture& TextRenderer::get(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                                     engine::TextAnchor alignment) {
    static const TextTexture kNone;
    pixelSize = std::clamp(pixelSize, 4, 400);
    wrapWidth = std::max(wrapWidth, 0);
    int column = static_cast<int>(alignment) % 3;
    Key key{text, pixelSize, bold, wrapWidth, column};
    auto it = entries.find(key);
    if (it != entries.end()) {
        it->second.lastUsed = frame;
        return it->second.tex;
    }
    if (text.empty()) return kNone;
    TTF_Font* f = font(pixelSize, bold);
    if (!f) return kNone;
    TTF_SetFontWrappedAlign(f, column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                               : column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                             : TTF_WRAPPED_ALIGN_RIGHT);
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = wrapWidth > 0 ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, wrapWidth)
                                          : TTF_RenderUTF8_Blended(f, text.c_str(), white);
    if (!rendered) return kNone;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return kNone;
    // GL's rows start at the bottom; the surface's at the top.
    std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * rgba->h * 4);
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        std::copy(src, src + rgba->w * 4, pixels.begin() + static_cast<ptrdiff_t>(rgba->h - 1 - y) * rgba->w * 4);
    }
    // Premultiplied, as every picture the window blends.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            pixels[i + k] = static_cast<uint8_t>((pixels[i + k] * pixels[i + 3] + 127) / 255);
    Entry e;
    e.tex.width = rgba->w;
    e.tex.height = rgba->h;
    e.lastUsed = frame;
    SDL_FreeSurface(rgba);
    glGenTextures(1, &e.tex.texture);
    glBindTexture(GL_TEXTURE_2D, e.tex.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.tex.width, e.tex.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return entries.emplace(key, e).first->second.tex;
}

void TextRenderer::endFrame() {
    ++frame;
    for (auto it = entries.begin(); it != entries.end();) {
        if (frame - it->second.lastUsed > 180) {
            if (it->second.tex.texture) glDeleteTextures(1, &it->second.tex.texture);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace window
