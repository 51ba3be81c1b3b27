#include "runner/FallFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"

using namespace engine;

namespace fall {

Pose framing(const Pose& design, float poolDepth, float openingAhead) {
    const Vec3& p = design.position;
    if (poolDepth <= 0 || p.y <= 0 || p.z <= 0 || !std::isfinite(openingAhead)) return design;
    // The line from the camera to her feet on the pool's bottom crosses the track this far ahead
    // of her; it scales with the camera's distance ahead.
    float crossing = p.z * poolDepth / (p.y + poolDepth);
    float room = openingAhead - kRimMargin;
    if (crossing <= room) return design;
    float ahead = std::max(0.0f, room) * (p.y + poolDepth) / poolDepth;

    // The point of the designed view nearest the vertical through her: the drawn-in camera looks
    // at it too, so she stays where the picture was composed to hold her.
    Vec3 f = design.rotation * Vec3{0, 0, 1};
    float flat = f.x * f.x + f.z * f.z;
    float t = flat > 1e-9f ? -(p.x * f.x + p.z * f.z) / flat : 0.0f;
    Vec3 aim = p + f * t;

    Pose drawn{{p.x, p.y, ahead}, design.rotation};
    Vec3 view = aim - drawn.position;
    if (view.lengthSquared() > 1e-9f) drawn.rotation = lookRotation(view, design.rotation * Vec3{0, 1, 0});
    return drawn;
}

}  // namespace fall
