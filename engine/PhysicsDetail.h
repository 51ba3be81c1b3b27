// What the physics sources share: the slack that makes touching shapes overlap, the test for
// bounds that can be filed, and the order of the lists sorted along z.
#pragma once

#include <cmath>

#include "engine/Physics.h"

namespace engine::detail {

// Slack for "touching": shapes that meet exactly count as overlapping despite rounding.
inline constexpr float kTouch = 1e-5f;

inline bool finite(const Bounds& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

inline bool byStart(const Bounds& a, const Bounds& b) { return a.min.z < b.min.z; }

}  // namespace engine::detail
