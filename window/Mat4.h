// The matrices the window draws with: the engine's objects and cameras (left-handed, the camera
// looking down +Z) turned into OpenGL's clip space. Column-major, as GL uploads them.
#pragma once

#include <array>

#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"

namespace window {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
    const float* data() const { return m.data(); }

    static Mat4 identity() { return {}; }
    static Mat4 translation(const engine::Vec3& t);
    static Mat4 scaling(const engine::Vec3& s);
    static Mat4 rotation(const engine::Quat& q);
    // The transform's object-to-world matrix, parents' non-uniform scales included.
    static Mat4 model(const engine::Transform& t);
    // Perspective or orthographic, from the camera's own fields, for a view of this aspect; a
    // positive `nearPlane` replaces the camera's near distance.
    static Mat4 projection(const engine::Camera& camera, float aspect, float nearPlane = -1);
    // World to eye space: the camera's inverse pose, with z mirrored so the camera looks down -Z.
    static Mat4 view(const engine::Camera& camera);
};

Mat4 operator*(const Mat4& a, const Mat4& b);
// A direction scaled to length 1, or `fallback` when it has none (a zero light direction).
inline engine::Vec3 normalizedOr(const engine::Vec3& v, const engine::Vec3& fallback) {
    float len = v.length();
    return len > 1e-6f ? v * (1.0f / len) : fallback;
}
engine::Vec3 transformPoint(const Mat4& m, const engine::Vec3& p);
// x, y, z in -1..1 inside the view (after the perspective divide); w is returned separately.
engine::Vec3 projectPoint(const Mat4& m, const engine::Vec3& p, float* wOut = nullptr);
// The inverse transpose of the upper 3x3, for normals (returned in a 4x4).
Mat4 normalMatrix(const Mat4& model);
// True when a world box lies wholly on the far side of one of the view's six planes (left, right,
// below, above, before the near plane, past the far one), so nothing of it can be seen.
bool outsideView(const Mat4& viewProjection, const engine::Bounds& box);
// The world box round a local box under a matrix, and how far a point is from a box (0 inside).
engine::Bounds worldBox(const Mat4& model, const engine::Bounds& local);
float distanceToBox(const engine::Vec3& p, const engine::Bounds& box);

// How many pixels a unit of a mesh spans on screen where it comes nearest the eye: its matrix's
// largest scale times the pixels a metre spans at that distance (`pixelsPerRadian` over it, for a
// perspective view) or everywhere (`orthographicPixelsPerMetre`, when above 0). 0 when the eye is
// inside its box: as near as can be.
float pixelsPerUnit(const Mat4& model, const engine::Bounds& local, const engine::Vec3& eye, float pixelsPerRadian,
                    float orthographicPixelsPerMetre = 0);

}  // namespace window
