// Where the camera that films a fall through a glass floor stands. Its place is designed for an
// opening that reaches well ahead of her; when she breaks through near the opening's far end, the
// rim there would stand between the camera and her in the pool, so the camera is drawn in over her
// until its view of her feet clears the rim, and turned to keep looking where it looked.
#pragma once

#include <limits>

#include "engine/Math.h"

namespace fall {

struct Pose {
    engine::Vec3 position;  // relative to her, before she falls, facing +Z
    engine::Quat rotation;
};

// How far ahead of her the rim must stand for the camera to see her feet past it.
inline constexpr float kRimMargin = 0.15f;

// `openingAhead`: from her to the opening's far edge; infinite when nothing limits the view.
Pose framing(const Pose& design, float poolDepth, float openingAhead = std::numeric_limits<float>::infinity());

}  // namespace fall
