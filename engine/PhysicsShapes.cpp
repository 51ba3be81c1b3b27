// The world shapes of the three collider kinds, their bounds, and the exact overlap tests between
// them: segment to segment for the round ones, segment to box, and separating axes for two boxes.
#include <algorithm>
#include <cmath>

#include "engine/Physics.h"
#include "engine/PhysicsDetail.h"

namespace engine {

namespace {

// Any index other than 0 or 1 reads z, so callers must keep i within 0 to 2.
float component(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
Vec3 unitAxis(int i) { return i == 0 ? Vec3::right() : (i == 1 ? Vec3::up() : Vec3::forward()); }
Vec3 absolute(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
Vec3 minOf(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 maxOf(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// Spheres count as round too: their segment has both ends at the centre, so the segment tests
// serve them and capsules alike.
bool isRound(const ColliderShape& s) { return s.kind != ColliderShape::Kind::Box; }

// Finds the closest points p1 + d1 * s and p2 + d2 * t with s and t held to 0..1. The result stays
// squared, so callers compare it with a squared reach.
float segmentDistanceSquared(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    constexpr float kDegenerate = 1e-12f;
    float s = 0, t = 0;
    // Two points, as with two spheres. Returning here also keeps the divisions by a and e below
    // away from zero.
    if (a <= kDegenerate && e <= kDegenerate) return dot(r, r);
    if (a <= kDegenerate) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = dot(d1, r);
        if (e <= kDegenerate) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = dot(d1, d2);
            // This shrinks to zero as the segments become parallel. It is judged relative to a * e
            // so that segment length does not sway the test.
            float denom = a * e - b * b;
            // Parallel segments: any s works, the clamps below find the nearest ends.
            s = denom > 1e-6f * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t leaves its segment it is pinned to that end and s is worked out again for it.
            // From (0,0,0)-(2,0,0) to (3,1,0)-(3,5,0), t comes out as -0.25 and becomes 0, s is
            // 1.5 clamped to 1, and the squared distance is 2.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).lengthSquared();
}

// Box-local coordinates of a point.
Vec3 toBox(const ColliderShape& box, const Vec3& p) {
    // Only the turn and the offset are undone, not the scale, so the results compare directly with
    // halfExtents.
    Vec3 d = p - box.center;
    return {dot(d, box.axes[0]), dot(d, box.axes[1]), dot(d, box.axes[2])};
}

// Only the part beyond a face counts, so a point inside gives 0. With half extents of 1, the point
// (2, 0, 3) gives 1 + 4 = 5.
float localPointBoxDistanceSquared(const Vec3& local, const Vec3& half) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        float excess = std::fabs(component(local, i)) - component(half, i);
        if (excess > 0) sum += excess * excess;
    }
    return sum;
}

// Exact: along the segment the squared distance is a convex piecewise quadratic whose pieces
// change where a coordinate crosses a face plane, so the minimum is at a piece's vertex or end.
float segmentBoxDistanceSquared(const ColliderShape& box, const Vec3& a, const Vec3& b) {
    Vec3 p = toBox(box, a);
    Vec3 d = toBox(box, b) - p;
    const Vec3& h = box.halfExtents;
    // Room for both ends plus two face crossings on each of three axes.
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    cuts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        float di = component(d, i);
        // A coordinate that hardly changes crosses no face, and dividing by it would blow up.
        if (std::fabs(di) < 1e-12f) continue;
        for (float face : {-component(h, i), component(h, i)}) {
            float t = (face - component(p, i)) / di;
            if (t > 0.0f && t < 1.0f) cuts[n++] = t;
        }
    }
    for (int k = 1; k < n; ++k)  // a handful of values; std::sort here trips a false -Warray-bounds at -O2
        for (int m = k; m > 0 && cuts[m - 1] > cuts[m]; --m) std::swap(cuts[m - 1], cuts[m]);
    auto at = [&](float t) { return localPointBoxDistanceSquared(p + d * t, h); };
    float best = std::min(at(0.0f), at(1.0f));
    for (int k = 0; k + 1 < n; ++k) {
        float t0 = cuts[k], t1 = cuts[k + 1];
        // No face is crossed inside a piece, so its midpoint tells which axes are outside for the
        // whole of it.
        Vec3 mid = p + d * (0.5f * (t0 + t1));
        float num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            float m = component(mid, i), hi = component(h, i);
            if (std::fabs(m) <= hi) continue;
            float sign = m > 0 ? 1.0f : -1.0f;
            float di = component(d, i);
            // Each outside axis adds (excess at t = 0) * slope to num and slope squared to den,
            // which puts the vertex at -num / den. For half extents of 1 and a segment from
            // (3,0,0) to (0,3,0), the middle piece gives num -9, den 18, t 0.5 and a squared
            // distance of 0.5.
            num += (sign * component(p, i) - hi) * sign * di;
            den += di * di;
        }
        // A den of zero means the distance is constant over the piece, so its start serves as well
        // as any point.
        float t = den > 0 ? std::clamp(-num / den, t0, t1) : t0;
        best = std::min(best, at(t));
    }
    return best;
}

// Boxes are apart only if some axis separates them: three face normals of each, then the nine
// cross products of their edges. The first separating axis ends the test.
bool boxesOverlap(const ColliderShape& a, const ColliderShape& b) {
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = dot(a.axes[i], b.axes[j]);
            // The slack keeps near-parallel edge pairs from producing a bogus separating axis.
            absR[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    Vec3 offset = b.center - a.center;
    float t[3] = {dot(offset, a.axes[0]), dot(offset, a.axes[1]), dot(offset, a.axes[2])};
    float ha[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
    float hb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};

    // Along each axis of a, the centre distance is compared with both half widths. Unturned unit
    // cubes with centres 1 apart give 1 against 0.5 + 0.5 plus slack, so they touch.
    for (int i = 0; i < 3; ++i) {
        float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (std::fabs(t[i]) > ha[i] + rb + detail::kTouch) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(dist) > ra + hb[j] + detail::kTouch) return false;
    }
    // The cross products are never built: their projections reduce to entries of r and t. They are
    // not normalised either, so both sides of the comparison shrink together as the edges near
    // parallel.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(dist) > ra + rb + detail::kTouch) return false;
        }
    }
    return true;
}

}  // namespace

// Reading through the transform keeps its placement worked out, which is what lets it tell the
// colliders on it when the placement changes.
WorldPose worldPose(const Transform& t) { return {t.position(), t.rotation(), t.lossyScale()}; }

Bounds ColliderShape::bounds() const {
    // Each axis adds its absolute share to the extent. Half extents 2 and 1 turned 45 degrees
    // about z reach about 2.12 along both x and y.
    if (kind == Kind::Box) {
        Vec3 extent =
            absolute(axes[0]) * halfExtents.x + absolute(axes[1]) * halfExtents.y + absolute(axes[2]) * halfExtents.z;
        return {center - extent, center + extent};
    }
    Vec3 r{radius, radius, radius};
    return {minOf(segmentA, segmentB) - r, maxOf(segmentA, segmentB) + r};
}

bool shapesOverlap(const ColliderShape& a, const ColliderShape& b) {
    if (isRound(a) && isRound(b)) {
        float reach = a.radius + b.radius + detail::kTouch;
        return segmentDistanceSquared(a.segmentA, a.segmentB, b.segmentA, b.segmentB) <= reach * reach;
    }
    // Both being round was handled above, so exactly one is round here and the other is the box,
    // whichever side it came in on.
    if (isRound(a) || isRound(b)) {
        const ColliderShape& round = isRound(a) ? a : b;
        const ColliderShape& box = isRound(a) ? b : a;
        float reach = round.radius + detail::kTouch;
        return segmentBoxDistanceSquared(box, round.segmentA, round.segmentB) <= reach * reach;
    }
    return boxesOverlap(a, b);
}

// ---- the collider kinds ----

void BoxCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    reflectShape(r, "size", size);
}

ColliderShape BoxCollider::shapeAt(const WorldPose& pose) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = worldCenter(pose);
    for (int i = 0; i < 3; ++i) s.axes[i] = pose.rotation * unitAxis(i);
    // Negative scales or sizes must not give negative half extents, which the overlap tests and
    // bounds rely on. Scale -2 with size 1 gives 1.
    s.halfExtents = absolute(scale(pose.scale, size)) * 0.5f;
    return s;
}

Bounds BoxCollider::boundsAt(const WorldPose& pose) const {
    // The shortcut below leaves rotation out altogether, so it holds only for the exact identity;
    // anything else takes the full shape.
    if (!(pose.rotation == Quat::identity())) return shapeAt(pose).bounds();
    // Most track items stand square to the track.
    Vec3 c = scale(pose.scale, center) + pose.position;
    Vec3 half = absolute(scale(pose.scale, size)) * 0.5f;
    return {c - half, c + half};
}

void SphereCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    reflectShape(r, "radius", radius);
}

ColliderShape SphereCollider::shapeAt(const WorldPose& pose) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = s.segmentA = s.segmentB = worldCenter(pose);
    Vec3 sc = absolute(pose.scale);
    // The largest scale wins, so an unevenly scaled sphere stays a sphere: radius 0.5 under (1,
    // -3, 2) becomes 1.5.
    s.radius = std::fabs(radius) * std::max({sc.x, sc.y, sc.z});
    return s;
}

void CapsuleCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    reflectShape(r, "radius", radius);
    reflectShape(r, "height", height);
    reflectShape(r, "direction", direction);
    // A bad direction is reported and replaced by y only when reading.
    if (r.currentMode() == Reflector::Mode::Read && (direction < 0 || direction > 2)) {
        r.context().error("direction " + std::to_string(direction) + " is not an axis (0 x, 1 y, 2 z)");
        direction = 1;
    }
}

ColliderShape CapsuleCollider::shapeAt(const WorldPose& pose) const {
    // Repeats the fallback to y for a direction that did not pass through the check in reflect.
    int axis = direction >= 0 && direction <= 2 ? direction : 1;
    Vec3 sc = absolute(pose.scale);
    float along = component(sc, axis);
    float across = std::max(component(sc, (axis + 1) % 3), component(sc, (axis + 2) % 3));
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = worldCenter(pose);
    s.radius = std::fabs(radius) * across;
    // The height includes both round caps, so the radius comes off each half: height 2 and radius
    // 0.5 leave 0.5 either way. A height below twice the radius gives 0, which makes the capsule a
    // sphere.
    float half = std::max(std::fabs(height) * along * 0.5f - s.radius, 0.0f);
    Vec3 dir = pose.rotation * unitAxis(axis);
    s.segmentA = s.center - dir * half;
    s.segmentB = s.center + dir * half;
    return s;
}

}  // namespace engine
