// The size the cameras draw at in the window: the window's pixels times the share of the display
// the game's render surface has (the performance profile's resolution factor), so a lower tier
// draws fewer pixels and the picture is scaled up to the window.
#pragma once

#include <cstdint>

#include "engine/Render.h"

namespace window {

struct Extent {
    int width = 0, height = 0;
    bool operator==(const Extent&) const = default;
};

// At least one pixel a side and never more than the window: a surface larger than its display
// draws at the window's size.
Extent sceneExtent(int windowWidth, int windowHeight, const engine::Screen& screen);

// The extent scaled down, keeping its shape, to at most `pixels` pixels (0: no limit); never below
// one pixel a side.
Extent withinPixels(Extent extent, int64_t pixels);

// The colour channels a screen filter keeps (1) or turns dark (0), from its material's keywords;
// all three without a filter.
engine::Vec3 keptChannels(const engine::Material* filter);

}  // namespace window
