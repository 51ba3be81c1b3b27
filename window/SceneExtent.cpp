/*
 * Works out the size the scene is drawn at and the channel mask for its picture, from the
 * arguments alone and with no state kept between calls.
 */
#include "window/SceneExtent.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace window {

Extent sceneExtent(int windowWidth, int windowHeight, const Screen& screen) {
    Resolution display = screen.currentResolution();
    auto share = [](int surface, int whole) {
        // A display size of zero counts as a full share, which also avoids dividing by it.
        return whole > 0 ? std::clamp(static_cast<double>(surface) / whole, 0.0, 1.0) : 1.0;
    };
    auto side = [](int window, double k) {
        return std::clamp(static_cast<int>(std::lround(window * k)), 1, std::max(window, 1));
    };
    // A surface 960 wide on a 1920 display has a share of 0.5, so a 1280 window draws 640 wide.
    return {side(windowWidth, share(screen.width(), display.width)),
            side(windowHeight, share(screen.height(), display.height))};
}

Extent withinPixels(Extent extent, int64_t pixels) {
    int64_t has = static_cast<int64_t>(extent.width) * extent.height;
    if (pixels <= 0 || has <= pixels) return extent;
    // The root spreads the cut over both sides: 200 x 100 held to 5000 pixels gives k = 0.5, so
    // 100 x 50.
    double k = std::sqrt(static_cast<double>(pixels) / static_cast<double>(has));
    // Rounded down, so the limit holds.
    return {std::max(1, static_cast<int>(extent.width * k)), std::max(1, static_cast<int>(extent.height * k))};
}

Vec3 keptChannels(const Material* filter) {
    if (!filter) return {1, 1, 1};
    auto kept = [&](const char* keyword) { return filter->isKeywordEnabled(keyword) ? 1.0f : 0.0f; };
    return {kept("ENABLE_RED_CHANNEL"), kept("ENABLE_GREEN_CHANNEL"), kept("ENABLE_BLUE_CHANNEL")};
}

}  // namespace window
