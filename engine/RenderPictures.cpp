// The pictures the engine makes itself: images, generated textures (solid, gradients, icons and
// patterns) with their checks, and sprites cut from a texture.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/Render.h"

namespace engine {

namespace {

// Clamping comes first because a value outside 0..1 would otherwise wrap in the cast: 1.5 becomes
// 255. Rounding goes to the nearest step, so 0.5 (127.5) is stored as 128 and reads back through
// Image::pixel as about 0.502, not exactly 0.5.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Even-odd test: counts the edges that a ray from the point towards +x crosses, and an odd count
// means inside. Vertices may run either way round and the outline may be concave. j trails i by
// one and starts at the last vertex, which closes the outline; an empty list skips the loop and
// gives false.
bool insidePolygon(const std::vector<Vec2>& poly, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2& a = poly[i];
        const Vec2& b = poly[j];
        // The two strict comparisons make a vertex shared by two edges count once, and they skip
        // horizontal edges, so b.y - a.y is not zero when the division runs.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Projects p onto the line through a and b and clamps the foot to the segment, so beyond an end
// the distance is to that end point. Comparing the result with a half-width therefore draws a
// stroke with round ends. From (0, 0) to the segment (-0.7, 0)..(-0.2, -0.5), t is 0.35 / 0.5 =
// 0.7, the foot is (-0.35, -0.35) and the distance about 0.495.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    Vec2 ap = p - a;
    float len2 = ab.x * ab.x + ab.y * ab.y;
    // When a and b coincide len2 is 0; t stays 0 and the result is the distance to a, instead of a
    // division by zero.
    float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).length();
}

// Ten vertices, 36 degrees apart, alternate between the tips (radius 0.95) and the notches (0.4).
// The first is the upper tip (0, 0.95) and the next, at 126 degrees, about (-0.24, 0.32). The list
// is built on the first call and shared afterwards, since iconInk asks for it at every sample.
const std::vector<Vec2>& starPolygon() {
    static const std::vector<Vec2> points = [] {
        std::vector<Vec2> out;
        for (int i = 0; i < 10; ++i) {
            float radius = i % 2 == 0 ? 0.95f : 0.4f;
            float angle = (90.0f + 36.0f * static_cast<float>(i)) * kDeg2Rad;
            out.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
        return out;
    }();
    return points;
}

// u and v run -1..1 across the icon's square, v upwards.
bool iconInk(const std::string& icon, float u, float v) {
    // Squared radius, so the round shapes need no square root; their limits are squares too: 0.81
    // is 0.9 squared and 0.36 is 0.6 squared.
    float r2 = u * u + v * v;
    if (icon == "circle") return r2 <= 0.81f;
    if (icon == "ring") return r2 <= 0.81f && r2 >= 0.36f;
    if (icon == "square") return std::fabs(u) <= 0.8f && std::fabs(v) <= 0.8f;
    if (icon == "diamond") return std::fabs(u) + std::fabs(v) <= 0.9f;
    if (icon == "plus")
        return (std::fabs(u) <= 0.25f && std::fabs(v) <= 0.8f) || (std::fabs(v) <= 0.25f && std::fabs(u) <= 0.8f);
    // Strokes of half-width 0.18 with round ends, so the cross reaches 0.7 + 0.18 = 0.88 and stays
    // within the square.
    if (icon == "cross")
        return segmentDistance({u, v}, {-0.7f, -0.7f}, {0.7f, 0.7f}) <= 0.18f ||
               segmentDistance({u, v}, {-0.7f, 0.7f}, {0.7f, -0.7f}) <= 0.18f;
    if (icon == "check")
        return segmentDistance({u, v}, {-0.7f, 0.0f}, {-0.2f, -0.5f}) <= 0.18f ||
               segmentDistance({u, v}, {-0.2f, -0.5f}, {0.75f, 0.55f}) <= 0.18f;
    if (icon == "star") return insidePolygon(starPolygon(), u, v);
    if (icon == "arrow") {
        static const std::vector<Vec2> arrow{{0.0f, 0.9f},    {0.7f, 0.15f},   {0.28f, 0.15f}, {0.28f, -0.9f},
                                             {-0.28f, -0.9f}, {-0.28f, 0.15f}, {-0.7f, 0.15f}};
        return insidePolygon(arrow, u, v);
    }
    // The angry face's outline; its features are painted over it by iconPaint.
    if (icon == "angry") return r2 <= 0.85f;
    // A screen with a play sign cut out of it: the mark of a button that plays a video.
    if (icon == "video") {
        static const std::vector<Vec2> play{{-0.26f, 0.36f}, {-0.26f, -0.36f}, {0.4f, 0.0f}};
        // A rectangle with rounded corners: a point past both 0.72 and 0.44 lies in a corner and
        // must be within 0.18 of (0.72, 0.44), 0.0324 being 0.18 squared. The numbers hang
        // together, as 0.72 + 0.18 = 0.9 and 0.44 + 0.18 = 0.62; changing one alone leaves a step
        // in the outline.
        bool screen =
            std::fabs(u) <= 0.9f && std::fabs(v) <= 0.62f &&
            !(std::fabs(u) > 0.72f && std::fabs(v) > 0.44f &&
              (std::fabs(u) - 0.72f) * (std::fabs(u) - 0.72f) + (std::fabs(v) - 0.44f) * (std::fabs(v) - 0.44f) >
                  0.0324f);
        return screen && !insidePolygon(play, u, v);
    }
    // The dress shop's item pictures.
    if (icon == "gown") {
        static const std::vector<Vec2> gown{{-0.18f, 0.85f}, {0.18f, 0.85f},   {0.24f, 0.35f},  {0.16f, 0.15f},
                                            {0.75f, -0.85f}, {-0.75f, -0.85f}, {-0.16f, 0.15f}, {-0.24f, 0.35f}};
        return insidePolygon(gown, u, v);
    }
    if (icon == "shoe") {
        static const std::vector<Vec2> shoe{{-0.8f, 0.1f},    {-0.35f, 0.2f},  {0.1f, -0.2f},  {0.8f, -0.35f},
                                            {0.8f, -0.6f},    {0.55f, -0.6f},  {0.5f, -0.45f}, {-0.62f, -0.45f},
                                            {-0.62f, -0.85f}, {-0.78f, -0.85f}};
        return insidePolygon(shoe, u, v);
    }
    if (icon == "hair") {
        // Below 1 inside an ellipse centred on (0, -0.1), about 0.45 wide and 0.55 high from its
        // centre. It is cut out of the hair, leaving the face as background.
        float face = (u * u) / 0.2f + (v + 0.1f) * (v + 0.1f) / 0.3f;
        // A disc around (0, 0.15), cut off below v = -0.35, joined with two side locks that hang
        // down to v = -0.8.
        bool hair = (u * u + (v - 0.15f) * (v - 0.15f) <= 0.56f && v >= -0.35f) ||
                    (std::fabs(u) >= 0.45f && std::fabs(u) <= 0.75f && v >= -0.8f && v <= 0.2f);
        return hair && face > 1.0f;
    }
    if (icon == "bouquet") {
        auto bloom = [&](float cx, float cy) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= 0.09f; };
        // The bundle spreads downwards: its half-width is 0.12 at the top (v = -0.05) and 0.12 +
        // 0.8 * 0.25 = 0.32 at the bottom (v = -0.85).
        bool stems = std::fabs(v + 0.45f) <= 0.4f && std::fabs(u) <= 0.12f - (v + 0.05f) * 0.25f;
        return bloom(0, 0.55f) || bloom(-0.42f, 0.3f) || bloom(0.42f, 0.3f) || bloom(-0.2f, 0.05f) ||
               bloom(0.2f, 0.05f) || stems;
    }
    if (icon == "lock") {
        bool body = std::fabs(u) <= 0.6f && v >= -0.85f && v <= 0.1f;
        float r = std::sqrt(u * u + (v - 0.2f) * (v - 0.2f));
        // The upper part of a ring around (0, 0.2), cut at v = 0.1, which is the body's top edge,
        // so the two parts meet without a gap.
        bool shackle = v >= 0.1f && r >= 0.28f && r <= 0.45f;
        return body || shackle;
    }
    if (icon == "magnet") {
        // A horseshoe, poles up.
        bool arm = std::fabs(u) >= 0.3f && std::fabs(u) <= 0.75f && v >= 0.0f && v <= 0.85f;
        // The lower half of a ring with radii 0.3 and 0.75 (0.09 and 0.5625 squared), the same
        // limits as the arms' inner and outer sides, so the bend continues them without a step at
        // v = 0.
        return arm || (v < 0.0f && r2 >= 0.09f && r2 <= 0.5625f);
    }
    if (icon == "paw") {
        auto dot = [&](float cx, float cy, float r) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r; };
        return dot(0.0f, -0.35f, 0.42f) || dot(-0.62f, 0.12f, 0.2f) || dot(-0.25f, 0.5f, 0.2f) ||
               dot(0.25f, 0.5f, 0.2f) || dot(0.62f, 0.12f, 0.2f);
    }
    if (icon == "crown") {
        // This box bounds the whole crown, so the loop below needs to test just the slopes. Each
        // point peaks at 0.75 and falls to the band's top, -0.1, at 0.3 to either side of its
        // centre.
        if (std::fabs(u) > 0.8f || v < -0.6f || v > 0.75f) return false;
        if (v <= -0.1f) return true;
        // Three points rising from the band.
        for (float c : {-0.55f, 0.0f, 0.55f})
            if (v <= 0.75f - std::fabs(u - c) / 0.3f * 0.85f) return true;
        return false;
    }
    if (icon == "bottle") {
        bool body = std::fabs(u) <= 0.55f && v >= -0.85f && v <= 0.2f;
        // Narrows from a half-width of 0.55, the body's, at v = 0.2 to 0.25 at v = 0.4, where the
        // neck of 0.18 begins.
        bool shoulder = v > 0.2f && v <= 0.4f && std::fabs(u) <= 0.55f - (v - 0.2f) * 1.5f;
        bool neck = std::fabs(u) <= 0.18f && v > 0.4f && v <= 0.6f;
        bool cap = std::fabs(u) <= 0.3f && v > 0.6f && v <= 0.88f;
        return body || shoulder || neck || cap;
    }
    if (icon == "glow") return r2 < 1.0f;
    if (icon == "heart") {
        // The curve (x² + y² - 1)³ = x²y³, shrunk by 1.25 and moved down so that it fits the
        // square. On the middle line it gives y = 1 and y = -1, which puts the notch at v = 0.64
        // and the lower tip at v = -0.96.
        float x = u * 1.25f;
        float y = v * 1.25f + 0.2f;
        float a = x * x + y * y - 1.0f;
        return a * a * a - x * x * y * y * y <= 0.0f;
    }
    // A name without a branch above has no ink at all. Texture::problem turns such names away
    // before generate gets here, so the branches and Texture::iconNames have to be kept in step.
    return false;
}

// The colour of an icon's pixel, or nothing for background. Most icons are one flat colour; the angry
// face is painted opaque (white eyes, dark pupils, brows and mouth) so that what lies behind it never
// shows through its features.
std::optional<Color> iconPaint(const std::string& icon, float u, float v, const Color& ink) {
    if (!iconInk(icon, u, v)) return std::nullopt;
    if (icon == "glow") {
        // A soft light: full in the middle, fading smoothly to nothing at the rim, so what it lies
        // behind glows without the hard edge of a disc.
        float fade = 1.0f - std::sqrt(u * u + v * v);
        // The factor is 3f² - 2f³, which is flat at both ends, so neither the centre nor the rim
        // shows a crease. Halfway out, fade is 0.5 and the alpha is half the ink's. Only alpha
        // changes; the colour stays the ink's.
        return Color{ink.r, ink.g, ink.b, ink.a * fade * fade * (3.0f - 2.0f * fade)};
    }
    if (icon != "angry") return ink;
    // The features are derived from the ink and carry its alpha, so a tinted or half-transparent
    // face keeps its features in proportion.
    const Color dark{ink.r * 0.22f, ink.g * 0.22f, ink.b * 0.22f, ink.a};
    const Color white{1, 1, 1, ink.a};
    for (float side : {-1.0f, 1.0f}) {
        // Scaled distances from the eye's centre, mirrored by side; the eye is an ellipse 0.14
        // wide and 0.17 high from its centre. It is tested before the brow, so where the two
        // overlap the eye wins.
        float ex = (u - side * 0.32f) / 0.14f, ey = (v - 0.08f) / 0.17f;
        if (ex * ex + ey * ey <= 1.0f) {
            // Pupils sit low and towards the nose, under the frowning brows.
            float px = u - side * 0.28f, py = v - 0.03f;
            return px * px + py * py <= 0.085f * 0.085f ? dark : white;
        }
        // The brow runs from its outer end at v = 0.5 down to 0.31 near the nose, which gives the
        // frown.
        if (segmentDistance({u, v}, {side * 0.62f, 0.5f}, {side * 0.14f, 0.31f}) <= 0.075f) return dark;
    }
    // The mouth is the upper part of a ring centred low, at (0, -0.78). Cutting it at v = -0.5
    // leaves an arc whose ends point down; on the middle line it covers v from -0.42 to -0.30.
    float my = v + 0.78f;
    float mr = std::sqrt(u * u + my * my);
    if (mr >= 0.36f && mr <= 0.48f && v > -0.5f) return dark;
    return ink;
}

// A repeatable number in 0..1 for blotch k's feature `salt`, the same on every machine.
float blotchNoise(int k, int salt) {
    // Unsigned 32-bit arithmetic wraps in a defined way, which is what makes the result
    // repeatable. Changing a constant or a shift moves the blotches in existing pictures. The salt
    // keeps one blotch's position, size and phase independent of each other.
    uint32_t h = static_cast<uint32_t>(k) * 0x9E3779B1u ^ static_cast<uint32_t>(salt) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// u and v run 0..1 across the picture; `aspect` is its height over its width, so marks stay round.
bool patternInk(const std::string& pattern, int repeat, float u, float v, float aspect) {
    // Keeps the divisions by n below defined even for a repeat of 0 or less, which problem()
    // refuses for textures.
    float n = static_cast<float>(std::max(repeat, 1));
    // The left 35% of each repeat is inked, whatever v is. With repeat 4, u = 0.3 gives 1.2,
    // fraction 0.2: ink; u = 0.4 gives 1.6, fraction 0.6: background.
    if (pattern == "stripes") return u * n - std::floor(u * n) < 0.35f;
    // A band down the left and right edges, narrower as repeat grows: repeat 8 makes each 0.0625
    // of the width.
    if (pattern == "border") return u < 0.5f / n || u > 1.0f - 0.5f / n;
    // Scaling v by the aspect as well makes the cells square: a 64x128 picture with repeat 4 has 4
    // columns and 8 rows. fu and fv then measure -0.5..0.5 from the cell's centre, so a dot's
    // radius is 0.3 of a cell.
    float cu = u * n, cv = v * n * aspect;
    float fu = cu - std::floor(cu) - 0.5f, fv = cv - std::floor(cv) - 0.5f;
    if (pattern == "dots") return fu * fu + fv * fv <= 0.09f;
    if (pattern == "diamonds") return std::fabs(fu) + std::fabs(fv) <= 0.3f;
    if (pattern == "blotches") {
        // Irregular stains scattered over the picture; they wrap across the left and right edges, which
        // meet round a gown.
        for (int k = 0; k < repeat * 3; ++k) {
            float du = std::fabs(u - blotchNoise(k, 1));
            // Takes the shorter way round: u = 0.95 and a centre at 0.05 are 0.9 apart directly
            // but 0.1 across the edge.
            du = std::min(du, 1.0f - du);
            float dv = (v - blotchNoise(k, 2)) * aspect;
            // At repeat 4 the radius lies between 0.05 and 0.14 of the width, and it shrinks as
            // repeat grows. As the count rises with it, three per repeat, a higher repeat gives
            // more and smaller stains.
            float radius = (0.05f + 0.09f * blotchNoise(k, 3)) * (4.0f / n);
            float angle = std::atan2(dv, du);
            // Varies the radius between 0.65 and 1.35 of its size around the stain, with a phase
            // of its own for each k. The factor stays positive, so comparing squares below is
            // valid.
            float wobble = 1.0f + 0.35f * std::sin(5.0f * angle + 6.2831853f * blotchNoise(k, 4));
            if (du * du + dv * dv <= radius * radius * wobble * wobble) return true;
        }
        return false;
    }
    return false;
}

}  // namespace

// ---- Image ----

Image Image::filled(int width, int height, const Color& c) {
    // A width or height of 0 or less returns before anything is allocated. Otherwise rgba gets
    // four bytes per pixel; the sizes are widened to size_t before multiplying, so a large picture
    // does not overflow int.
    Image img;
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const std::array<uint8_t, 4> px{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    for (size_t i = 0; i < img.rgba.size(); i += 4) std::copy(px.begin(), px.end(), img.rgba.begin() + i);
    return img;
}

// Reading outside the picture gives the clear colour, so callers may sample past its edges. Pixels
// are stored row by row, four bytes each: in a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3)
// * 4 = 92.
Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

// Writes outside the picture are dropped. Components are clamped and rounded to bytes, so pixel()
// may return a slightly different colour from the one given.
void Image::setPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    rgba[at] = toByte(c.r);
    rgba[at + 1] = toByte(c.g);
    rgba[at + 2] = toByte(c.b);
    rgba[at + 3] = toByte(c.a);
}

void Image::reflect(Reflector& r) {
    r.field("Width", width);
    r.field("Height", height);
    r.field("Rgba", rgba);
}

void RectFields::reflect(Reflector& r) {
    r.field("x", rect.x);
    r.field("y", rect.y);
    r.field("width", rect.width);
    r.field("height", rect.height);
}

const std::vector<std::pair<TextureSource, const char*>>& EnumNames<TextureSource>::list() {
    static const std::vector<std::pair<TextureSource, const char*>> names{
        {TextureSource::Solid, "Solid"}, {TextureSource::VerticalGradient, "VerticalGradient"},
        {TextureSource::Icon, "Icon"},   {TextureSource::Pattern, "Pattern"},
        {TextureSource::File, "File"},   {TextureSource::Pixels, "Pixels"}};
    return names;
}

// ---- Texture ----

const std::vector<std::string>& Texture::iconNames() {
    // The names problem() accepts, and the list it prints for an unknown one. A name added here
    // without a branch in iconInk would pass the check and give a picture of plain background.
    static const std::vector<std::string> names{
        "angry", "arrow", "bottle", "bouquet", "check", "circle", "cross", "crown", "diamond", "glow", "gown",
        "hair",  "heart", "lock",   "magnet",  "paw",   "plus",   "ring",  "shoe",  "square",  "star", "video"};
    return names;
}

const std::vector<std::string>& Texture::patternNames() {
    // Must match the branches of patternInk, which draws nothing for a name it does not know.
    static const std::vector<std::string> names{"blotches", "border", "diamonds", "dots", "stripes"};
    return names;
}

// Returns the first fault found, or an empty string when the texture can be generated. Icon,
// pattern, repeat and file are looked at only for the source that uses them, so a leftover icon
// name in a Solid texture does no harm.
std::string Texture::problem() const {
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize)
        return "size " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
               std::to_string(kMaxSize);
    if (source == TextureSource::Icon) {
        auto& names = iconNames();
        if (std::find(names.begin(), names.end(), icon) == names.end()) {
            std::string known;
            for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
            return "unknown icon \"" + icon + "\" (known: " + known + ")";
        }
    }
    if (source == TextureSource::Pattern) {
        auto& names = patternNames();
        if (std::find(names.begin(), names.end(), pattern) == names.end()) {
            std::string known;
            for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
            return "unknown pattern \"" + pattern + "\" (known: " + known + ")";
        }
        // The upper bound also limits the work: blotches tests up to repeat * 3 stains for each
        // pixel, 192 at repeat 64.
        if (repeat < 1 || repeat > 64) return "Repeat " + std::to_string(repeat) + " is outside 1..64";
    }
    if (source == TextureSource::File && file.empty()) return "a File texture needs a file path";
    if (source == TextureSource::Pixels && (held.width != width || held.height != height))
        return "a Pixels texture holds a picture made while the game runs; content cannot give one";
    return {};
}

void Texture::setPixels(Image picture) {
    // Revisions are counted across every texture, so a new texture that happens to reuse a freed
    // one's address never passes for its last picture.
    static uint64_t revisions = 0;
    // The size is copied from the picture so that problem() finds both equal; the picture itself
    // is moved into held last. An empty picture is still taken, but problem() then reports its
    // size.
    width = picture.width;
    height = picture.height;
    source = TextureSource::Pixels;
    held = std::move(picture);
    // Counting up before storing makes the first revision 1, and each call gets a new number even
    // when the same picture is set again.
    pictureRevision = ++revisions;
}

Image Texture::generate() const {
    // A texture with a problem still yields a picture, in plain magenta, so the fault shows on
    // screen. The size may be what is wrong, so it is clamped to 1..kMaxSize first.
    if (!problem().empty())
        return Image::filled(std::clamp(width, 1, kMaxSize), std::clamp(height, 1, kMaxSize), {1, 0, 1, 1});
    switch (source) {
        case TextureSource::Solid:
        case TextureSource::File:
            // The file is not read here: a File texture generates as a flat fill of its colour.
            return Image::filled(width, height, color);
        case TextureSource::VerticalGradient: {
            Image img = Image::filled(width, height, color);
            for (int y = 0; y < height; ++y) {
                // Row 0 is the bottom, so the picture runs from secondColor there up to color in
                // the top row; with height 5, row 2 has t = 0.5. A single row would divide by zero
                // and takes color instead.
                float t = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 1.0f;
                Color row = lerp(secondColor, color, t);
                for (int x = 0; x < width; ++x) img.setPixel(x, y, row);
            }
            return img;
        }
        case TextureSource::Pixels:
            return held;
        case TextureSource::Pattern: {
            Image img = Image::filled(width, height, color);
            float aspect = static_cast<float>(height) / static_cast<float>(width);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Samples the middle of each pixel, so a picture 4 wide uses u = 0.125, 0.375,
                    // 0.625 and 0.875, evenly placed between the edges.
                    float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
                    float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
                    if (patternInk(pattern, repeat, u, v, aspect)) img.setPixel(x, y, secondColor);
                }
            return img;
        }
        case TextureSource::Icon: {
            Image img = Image::filled(width, height, secondColor);
            // The shorter side spans -1..1, which keeps the icon undistorted and centred. In a
            // 200x100 picture half is 50 and u runs -2..2, so the sides are left as background.
            float half = static_cast<float>(std::min(width, height)) * 0.5f;
            // The colour at a point of the picture, in pixels from its bottom left corner.
            auto at = [&](float px, float py) {
                float u = (px - static_cast<float>(width) * 0.5f) / half;
                float v = (py - static_cast<float>(height) * 0.5f) / half;
                return iconPaint(icon, u, v, color).value_or(secondColor);
            };
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    float fx = static_cast<float>(x), fy = static_cast<float>(y);
                    Color centre = at(fx + 0.5f, fy + 0.5f);
                    // When the centre and the four corners agree exactly, the pixel counts as flat
                    // and the 16 samples are skipped. Flat icons return the very same colour
                    // value, so an exact comparison works; the glow's alpha varies with the
                    // radius, so its pixels mostly go on to the sampling.
                    if (at(fx, fy) == centre && at(fx + 1, fy) == centre && at(fx, fy + 1) == centre &&
                        at(fx + 1, fy + 1) == centre) {
                        img.setPixel(x, y, centre);
                        continue;
                    }
                    // An edge runs through this pixel: it takes the share of each colour that covers
                    // it, so outlines stay smooth when the picture is shown larger than it is.
                    constexpr int kSamples = 4;
                    float r = 0, g = 0, b = 0, a = 0;
                    for (int j = 0; j < kSamples; ++j)
                        for (int i = 0; i < kSamples; ++i) {
                            Color c = at(fx + (static_cast<float>(i) + 0.5f) / kSamples,
                                         fy + (static_cast<float>(j) + 0.5f) / kSamples);
                            // Each colour is weighted by its alpha, so a transparent background
                            // adds nothing of its own colour to the edge.
                            r += c.r * c.a;
                            g += c.g * c.a;
                            b += c.b * c.a;
                            // The summed alpha serves twice: it undoes the weighting, and divided
                            // by 16 it is the pixel's alpha. With 8 samples of opaque white on a
                            // clear background, a is 8, red is 8 / 8 = 1 and alpha 8 / 16 = 0.5. A
                            // sum of 0 cannot be divided by, so such a pixel takes secondColor.
                            a += c.a;
                        }
                    // The colour is kept straight (not weighted by its cover): a half-covered pixel
                    // is the ink at half strength, never a darker ink.
                    if (a > 0)
                        img.setPixel(x, y, {r / a, g / a, b / a, a / (kSamples * kSamples)});
                    else
                        img.setPixel(x, y, secondColor);
                }
            return img;
        }
    }
    // Reached only if source holds a value outside the enumerators handled above.
    return {};
}

void Texture::reflect(Reflector& r) {
    r.field("Width", width);
    r.field("Height", height);
    r.field("Source", source);
    r.field("Color", color);
    r.field("SecondColor", secondColor);
    r.field("Icon", icon);
    r.field("Pattern", pattern);
    r.field("Repeat", repeat);
    r.field("File", file);
    // Checked after the last field, because problem() compares several of them, such as source
    // with icon. The values are kept as read, so generate() meets the same problem and gives its
    // magenta picture.
    if (r.currentMode() == Reflector::Mode::Read)
        if (std::string p = problem(); !p.empty()) r.context().error(p);
}

// ---- Sprite ----

Vec2 Sprite::nativeSize() const {
    // A rect without a positive width and height stands for the whole texture, so a sprite with no
    // rect set takes the texture's size. Without a texture either, the result is a default Vec2.
    if (rect.width > 0 && rect.height > 0) return {rect.width, rect.height};
    if (Texture* t = texture.get()) return {static_cast<float>(t->width), static_cast<float>(t->height)};
    return {};
}

std::string Sprite::problem() const {
    // Written as a negation so that NaN is refused too.
    if (!(pixelsPerUnit > 0)) return "pixelsPerUnit must be above 0";
    Texture* t = texture.get();
    if (!t) return "no texture";
    if (rect.width < 0 || rect.height < 0) return "rect has a negative size";
    // The rect is in texture pixels and may touch the far edges: on a 64 wide texture x = 40 with
    // width 24 passes, width 25 does not. A zero size passes as well, since nativeSize reads it as
    // the whole texture.
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > static_cast<float>(t->width) ||
        rect.y + rect.height > static_cast<float>(t->height))
        return "rect lies outside the " + std::to_string(t->width) + "x" + std::to_string(t->height) + " texture";
    return {};
}

void Sprite::reflect(Reflector& r) {
    r.field("Texture", texture);
    RectFields area{rect};
    r.field("Rect", area);
    r.field("Pivot", pivot);
    reflectChecked(
        r, "PixelsPerUnit", pixelsPerUnit, [](float v) { return v > 0 && std::isfinite(v); }, "must be above 0");
    // Only the sign of the size is checked while reading; whether the rect fits its texture is
    // left to problem(), which looks at the texture itself.
    if (r.currentMode() == Reflector::Mode::Read && (rect.width < 0 || rect.height < 0))
        r.context().error("Rect: a negative size");
}

}  // namespace engine
