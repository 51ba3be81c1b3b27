/*
 * Builds the 4x4 matrices that take a mesh from its own space to the screen, and measures points
 * and boxes with them. A point goes through projection * view * model, the rightmost factor acting
 * first. The view matrix makes the camera look down -Z and projection counts on that, so the two
 * belong together. The box functions work on the same matrices, to tell what is out of view and
 * how large a mesh shows.
 */
#include "window/Mat4.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace window {

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
            r.at(row, col) = s;
        }
    return r;
}

Vec3 transformPoint(const Mat4& m, const Vec3& p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

Vec3 projectPoint(const Mat4& m, const Vec3& p, float* wOut) {
    Vec3 v = transformPoint(m, p);
    float w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
    // A point behind a perspective eye has a negative w and still gets a position from the divide,
    // so a caller needs wOut to tell it apart. A w of about 0 gives the zero vector instead of
    // infinities.
    if (wOut) *wOut = w;
    float inv = std::fabs(w) > 1e-12f ? 1.0f / w : 0.0f;
    return v * inv;
}

Mat4 Mat4::translation(const Vec3& t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::scaling(const Vec3& s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

Mat4 Mat4::rotation(const Quat& q) {
    Vec3 ax = q * Vec3{1, 0, 0}, ay = q * Vec3{0, 1, 0}, az = q * Vec3{0, 0, 1};
    Mat4 r;
    const Vec3 cols[3] = {ax, ay, az};
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = cols[c].x;
        r.at(1, c) = cols[c].y;
        r.at(2, c) = cols[c].z;
    }
    return r;
}

Mat4 Mat4::model(const Transform& t) {
    // Subtracting the moved origin takes the translation out, so each column holds one axis with
    // the turn and scale of the whole parent chain.
    Vec3 origin = t.transformPoint({0, 0, 0});
    const Vec3 cols[3] = {t.transformPoint({1, 0, 0}) - origin, t.transformPoint({0, 1, 0}) - origin,
                          t.transformPoint({0, 0, 1}) - origin};
    Mat4 r;
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = cols[c].x;
        r.at(1, c) = cols[c].y;
        r.at(2, c) = cols[c].z;
    }
    r.at(0, 3) = origin.x;
    r.at(1, 3) = origin.y;
    r.at(2, 3) = origin.z;
    return r;
}

Mat4 Mat4::projection(const Camera& camera, float aspect, float nearPlane) {
    float n = std::max(nearPlane > 0 ? nearPlane : camera.nearClipPlane, 1e-4f);
    // Near and far must differ, as both kinds of view divide by f - n: near 0.3 with far 0.1 gets
    // a far of 0.3003.
    float f = std::max(camera.farClipPlane, n * 1.001f);
    aspect = aspect > 0 ? aspect : 1.0f;
    Mat4 r;
    if (camera.orthographic) {
        float top = std::max(camera.orthographicSize, 1e-6f), right = top * aspect;
        r.at(0, 0) = 1 / right;
        r.at(1, 1) = 1 / top;
        r.at(2, 2) = -2 / (f - n);
        r.at(2, 3) = -(f + n) / (f - n);
        return r;
    }
    float t = 1.0f / std::tan(camera.fieldOfView * kDeg2Rad * 0.5f);
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = -(f + n) / (f - n);
    r.at(2, 3) = -2 * f * n / (f - n);
    // This makes w the distance ahead of the eye (-z), so the divide shrinks far things. The 1
    // left by the identity in the last corner has to go, or it would be added to that distance.
    r.at(3, 2) = -1;
    r.at(3, 3) = 0;
    return r;
}

Mat4 Mat4::view(const Camera& camera) {
    const Transform& t = camera.transform();
    Mat4 inverseRotation = rotation(t.rotation().inverse());
    // From the right: the eye is moved to the origin, the camera's turn is undone, then z is
    // mirrored. The translation acts first because the position is in world axes.
    return scaling({1, 1, -1}) * inverseRotation * translation(t.position() * -1.0f);
}

Mat4 normalMatrix(const Mat4& model) {
    float a = model.at(0, 0), b = model.at(0, 1), c = model.at(0, 2);
    float d = model.at(1, 0), e = model.at(1, 1), f = model.at(1, 2);
    float g = model.at(2, 0), h = model.at(2, 1), i = model.at(2, 2);
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Mat4 r;
    // A model flattened along an axis has no inverse; the identity then leaves normals as they
    // are.
    if (std::fabs(det) < 1e-12f) return r;
    float k = 1.0f / det;
    // The inverse's transpose is the cofactor matrix over the determinant.
    r.at(0, 0) = (e * i - f * h) * k;
    r.at(0, 1) = -(d * i - f * g) * k;
    r.at(0, 2) = (d * h - e * g) * k;
    r.at(1, 0) = -(b * i - c * h) * k;
    r.at(1, 1) = (a * i - c * g) * k;
    r.at(1, 2) = -(a * h - b * g) * k;
    r.at(2, 0) = (b * f - c * e) * k;
    r.at(2, 1) = -(a * f - c * d) * k;
    r.at(2, 2) = (a * e - b * d) * k;
    return r;
}

bool outsideView(const Mat4& viewProjection, const Bounds& box) {
    // One bit for each plane, kept while all corners so far lie beyond that plane. Comparing with
    // w before any divide keeps corners behind the eye right. A box near a corner of the view can
    // miss it and still return false, which only costs a needless draw.
    unsigned all = 0x3f;
    for (int corner = 0; corner < 8; ++corner) {
        float x = corner & 1 ? box.max.x : box.min.x;
        float y = corner & 2 ? box.max.y : box.min.y;
        float z = corner & 4 ? box.max.z : box.min.z;
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = viewProjection.at(row, 0) * x + viewProjection.at(row, 1) * y + viewProjection.at(row, 2) * z +
                        viewProjection.at(row, 3);
        float w = clip[3];
        unsigned out = (clip[0] < -w ? 1u : 0u) | (clip[0] > w ? 2u : 0u) | (clip[1] < -w ? 4u : 0u) |
                       (clip[1] > w ? 8u : 0u) | (clip[2] < -w ? 16u : 0u) | (clip[2] > w ? 32u : 0u);
        all &= out;
        if (!all) return false;
    }
    return true;
}

Bounds worldBox(const Mat4& model, const Bounds& local) {
    Vec3 c = transformPoint(model, local.center()), e = local.size() * 0.5f;
    Vec3 half;
    for (int row = 0; row < 3; ++row) {
        // Absolute values add up the furthest reach along each world axis: a unit cube turned 45
        // degrees about y gets a half width of 0.707 * 0.5 * 2 = 0.707.
        float s =
            std::fabs(model.at(row, 0)) * e.x + std::fabs(model.at(row, 1)) * e.y + std::fabs(model.at(row, 2)) * e.z;
        (row == 0 ? half.x : row == 1 ? half.y : half.z) = s;
    }
    return Bounds{c - half, c + half};
}

float distanceToBox(const Vec3& p, const Bounds& b) {
    float dx = std::max({b.min.x - p.x, 0.0f, p.x - b.max.x});
    float dy = std::max({b.min.y - p.y, 0.0f, p.y - b.max.y});
    float dz = std::max({b.min.z - p.z, 0.0f, p.z - b.max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float pixelsPerUnit(const Mat4& model, const Bounds& local, const Vec3& eye, float pixelsPerRadian,
                    float orthographicPixelsPerMetre) {
    float scale = 0;
    for (int col = 0; col < 3; ++col)
        scale = std::max(scale, Vec3{model.at(0, col), model.at(1, col), model.at(2, col)}.length());
    if (orthographicPixelsPerMetre > 0) return scale * orthographicPixelsPerMetre;
    float d = distanceToBox(eye, worldBox(model, local));
    if (!(d > 1e-4f)) return 0;
    // With a scale of 2, 1000 pixels per radian and a distance of 10, a unit spans 200 pixels.
    return scale * pixelsPerRadian / d;
}

}  // namespace window
