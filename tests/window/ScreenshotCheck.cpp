// Judges a picture the window wrote in the middle of a run (the window.screenshot CTest names it
// in AISLE_WINDOW_SCREENSHOT): something was drawn, the carpet runs up the lower half, the bride
// stands in the middle and the HUD sits at the top. Skipped when no picture is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "tests/window/PngRead.h"

using namespace engine;
using namespace window::testing;

namespace {

struct Region {
    float left, right, top, bottom;  // fractions of the picture, measured from its top-left
};

// The share of the region's pixels that pass the test.
template <class Test>
float share(const Image& image, Region r, Test test) {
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

int luma(int r, int g, int b) { return (r * 3 + g * 6 + b) / 10; }

}  // namespace

TEST(WindowScreenshot, ShowsTheTrackTheBrideAndTheHud) {
    const char* path = std::getenv("AISLE_WINDOW_SCREENSHOT");
    if (!path || !*path) GTEST_SKIP() << "no screenshot named in AISLE_WINDOW_SCREENSHOT";
    Image image = decodePng(readBytes(path));
    ASSERT_FALSE(image.empty()) << path << " is not a picture the window wrote";
    EXPECT_GT(image.height, image.width) << "portrait";

    // Not blank: plenty of colours, none covering nearly everything.
    std::map<int, int> colours;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        colours[(image.rgba[i] >> 3) << 10 | (image.rgba[i + 1] >> 3) << 5 | (image.rgba[i + 2] >> 3)]++;
    int most = 0;
    for (auto& [c, n] : colours) most = std::max(most, n);
    EXPECT_GT(colours.size(), 200u);
    EXPECT_LT(most, static_cast<int>(image.rgba.size() / 4 * 0.6));

    // The carpet: its deep pink runs through the lower half of the view.
    float carpet =
        share(image, {0, 1, 0.5f, 1}, [](int r, int g, int b) { return r > 150 && g < 90 && b > 50 && b < 170; });
    EXPECT_GT(carpet, 0.04f) << "no carpet in the lower half";

    // The bride, seen from behind in the middle: her light dress under her dark hair.
    Region middle{0.3f, 0.7f, 0.25f, 0.55f};
    float dark = share(image, middle, [](int r, int g, int b) { return luma(r, g, b) < 110; });
    float dress = share(image, middle, [](int r, int g, int b) {
        return luma(r, g, b) > 140 && std::abs(r - g) < 40 && std::abs(g - b) < 40;
    });
    EXPECT_GT(dark, 0.01f) << "no hair in the middle of the view";
    EXPECT_GT(dress, 0.15f) << "no dress in the middle of the view";

    // The HUD at the top: pure white text and the pink of its buttons, which the lit scene never makes.
    Region top{0, 1, 0, 0.22f};
    float text = share(image, top, [](int r, int g, int b) { return r == 255 && g == 255 && b == 255; });
    float buttons = share(image, top, [](int r, int g, int b) { return r > 200 && g < 140 && b > 100; });
    EXPECT_GT(text, 0.002f) << "no HUD text at the top";
    EXPECT_GT(buttons, 0.005f) << "no HUD buttons at the top";
}
