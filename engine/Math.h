// Vector, rotation and colour arithmetic shared by the engine and the game.
// Angles are degrees at every public boundary; quaternions are unit length.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// t is clamped, so the result stays between a and b; lerpUnclamped carries on past either end.
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends give 0 instead of a division by zero. A range may run downwards: a = 10, b = 0, v =
// 7.5 gives -2.5 / -10 = 0.25.
inline float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }
// The last step returns the target itself, so repeated calls settle exactly and never overshoot.
// From 3 towards 10 by 4 gives 7, then 10, as the remaining 3 is within the step. A negative
// maxDelta moves away from the target.
inline float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// The tolerance is relative for values above 1 and has a floor of 1e-6 for smaller ones, so that
// comparing with 0 still works. Near 1000 it is about 0.001.
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    Vec3& operator*=(float s) { return *this = *this * s; }
    // Exact comparison by component: 0 equals -0, and a NaN equals nothing, itself included.
    constexpr bool operator==(const Vec3&) const = default;

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    // A vector too short to have a direction gives zero instead of infinities or NaN, so the
    // result is not always of unit length.
    Vec3 normalized() const {
        float l = length();
        return l > 1e-9f ? *this / l : Vec3{};
    }
};

inline constexpr Vec3 scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(const Vec3& a, const Vec3& b) { return (a - b).length(); }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    t = clamp01(t);
    return a + (b - a) * t;
}
inline Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
inline Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float l = d.length();
    // The second test matters when maxDelta is negative: with no distance left, the division by l
    // below would give NaN.
    if (l <= maxDelta || l < 1e-9f) return target;
    return current + d / l * maxDelta;
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat identity() { return {}; }

    // The axis may have any length, since it is normalised here. A quaternion holds half the
    // angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    static Quat angleAxis(float degrees, const Vec3& axis) {
        Vec3 n = axis.normalized();
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }

    // Rotation about z, then x, then y (extrinsic), so that yaw is applied last: the convention
    // designers use when they type Euler angles into a transform.
    static Quat euler(const Vec3& degrees) {
        // Most parts turn about one or two axes only; a zero half-angle's cosine is exactly 1 and its
        // sine the zero itself, sign included, so those cost no call.
        auto half = [](float deg, float& c, float& s) {
            float h = deg * kDeg2Rad * 0.5f;
            if (h == 0.0f) {
                c = 1.0f, s = h;
            } else {
                c = std::cos(h), s = std::sin(h);
            }
        };
        float cx, sx, cy, sy, cz, sz;
        half(degrees.x, cx, sx);
        half(degrees.y, cy, sy);
        half(degrees.z, cz, sz);
        // This is the product yaw * pitch * roll written out; the rightmost factor acts on a
        // vector first. eulerAngles() undoes exactly this order, so the two must change together.
        return {
            sx * cy * cz + cx * sy * sz,
            cx * sy * cz - sx * cy * sz,
            cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz,
        };
    }

    // Inverse of euler(); each angle in [0, 360).
    Vec3 eulerAngles() const {
        // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here. Angles within
        // 1e-4 of a full turn become 0, so rounding noise just below zero doesn't read as nearly
        // 360.
        auto wrap = [](float deg) {
            float r = std::fmod(deg, 360.0f);
            if (r < 0) r += 360.0f;
            if (r >= 360.0f - 1e-4f) r = 0.0f;
            return r;
        };
        // The sine of the x angle, valid for a unit quaternion: 30 degrees about x gives 2 * sin
        // 15 * cos 15 = 0.5.
        float sinX = 2.0f * (w * x - y * z);
        float ex, ey, ez;
        // This is reached within about 0.26 degrees of straight up or down. It also keeps asin
        // away from values that rounding has pushed past 1, which would give NaN.
        if (std::fabs(sinX) >= 0.99999f) {
            // At the poles only yaw minus roll is defined; keep it all in yaw.
            ex = std::copysign(90.0f, sinX);
            ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRad2Deg;
            ez = 0.0f;
        } else {
            ex = std::asin(sinX) * kRad2Deg;
            ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRad2Deg;
            ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRad2Deg;
        }
        return {wrap(ex), wrap(ey), wrap(ez)};
    }

    // The right operand is applied first: parent * local turns by local, then by parent. Swapping
    // the operands gives a different rotation.
    Quat operator*(const Quat& q) const {
        return {
            w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w,
            w * q.w - x * q.x - y * q.y - z * q.z,
        };
    }

    // Rotates v without building a matrix; correct only for a unit quaternion. With 90 degrees
    // about y and v = (0, 0, 1), t is (1.414, 0, 0), t * w adds (1, 0, 0), and the last cross
    // product removes the z part, leaving (1, 0, 0).
    Vec3 operator*(const Vec3& v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }

    // Negating the vector part inverts a unit quaternion only; there is no division by the squared
    // length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        // A quaternion of almost no length becomes the identity, so the result can always be used
        // as a rotation.
        return l > 1e-9f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
};

inline float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Shortest-arc spherical interpolation; t clamped to [0, 1].
inline Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = dot(a, b);
    // q and -q are the same rotation. A negative dot means the two lie on opposite sides, and
    // blending them directly would take the long way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Below about 3.6 degrees of rotation between the two, sin(theta) is too small to divide by
    // accurately, and a straight blend is practically the same.
    if (d > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    // The weights run from (1, 0) at t = 0 to (0, 1) at t = 1. For rotations 90 degrees apart,
    // theta is 45 degrees and both weights are 0.541 halfway.
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

// Normalised linear interpolation; the cheap quaternion "lerp" game code asks for.
inline Quat lerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    // The same sign flip as in slerp keeps to the short arc; the turning speed is not quite even
    // along it.
    if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

// The absolute value makes q and -q measure 0, and the cap keeps acos from returning NaN when
// rounding lifts the dot above 1. The result is from 0 to 180 degrees.
inline float angleBetween(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

inline Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    // All four edges count as inside, so a point on the border between two touching rectangles is
    // in both. A negative width or height contains nothing.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
