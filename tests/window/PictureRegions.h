// Shares of a picture's regions that pass a colour test, for the checks that judge what the
// window drew: the carpet's pink in the lower half, the bride in the middle, the HUD at the top.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/Render.h"

namespace window::testing {

struct Region {
    float left, right, top, bottom;  // fractions of the picture, measured from its top-left
};

// The share of the region's pixels that pass the test.
template <class Test>
float share(const engine::Image& image, Region r, Test test) {
    int x0 = static_cast<int>(r.left * image.width), x1 = static_cast<int>(r.right * image.width);
    int y0 = static_cast<int>((1 - r.bottom) * image.height), y1 = static_cast<int>((1 - r.top) * image.height);
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            size_t o = (static_cast<size_t>(y) * image.width + x) * 4;
            hits += test(image.rgba[o], image.rgba[o + 1], image.rgba[o + 2]) ? 1 : 0;
            ++all;
        }
    return all ? static_cast<float>(hits) / all : 0;
}

inline int luma(int r, int g, int b) { return (r * 3 + g * 6 + b) / 10; }

// How many colours (5 bits a channel) the picture holds, and the share of the commonest.
struct Variety {
    size_t colours = 0;
    float commonest = 0;
};
inline Variety variety(const engine::Image& image) {
    std::map<int, int> colours;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        colours[(image.rgba[i] >> 3) << 10 | (image.rgba[i + 1] >> 3) << 5 | (image.rgba[i + 2] >> 3)]++;
    int most = 0;
    for (auto& [c, n] : colours) most = std::max(most, n);
    size_t pixels = image.rgba.size() / 4;
    return {colours.size(), pixels ? static_cast<float>(most) / static_cast<float>(pixels) : 0.0f};
}

// The deep pink of the carpet.
inline bool carpetPink(int r, int g, int b) { return r > 150 && g < 90 && b > 50 && b < 170; }
// Dark hair and the light dress, seen in the middle of the view.
inline bool darkHair(int r, int g, int b) { return luma(r, g, b) < 110; }
inline bool lightDress(int r, int g, int b) {
    return luma(r, g, b) > 140 && std::abs(r - g) < 40 && std::abs(g - b) < 40;
}
// The HUD's pure white text and the pink of its buttons, which the lit scene never makes.
inline bool hudWhite(int r, int g, int b) { return r == 255 && g == 255 && b == 255; }
inline bool hudPink(int r, int g, int b) { return r > 200 && g < 140 && b > 100; }

}  // namespace window::testing
