// Curves and colour gradients that designers author in content and game code samples by time:
// an AnimationCurve of keyframes joined by cubic Hermite segments, and a Gradient of colour and
// alpha keys. Both hold their first and last key's value outside the keyed range.
#pragma once

#include <utility>
#include <vector>

#include "engine/Math.h"
#include "engine/Reflect.h"

namespace engine {

// Tangents are slopes in value per second, as curve editors show them.
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    void reflect(Reflector& r);
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys may come in any order; they are kept sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve constant(float value);
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    // Flat at both ends: starts and stops smoothly.
    static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);

    // An empty curve reads 0.
    float evaluate(float t) const;

    const std::vector<Keyframe>& keys() const { return keyList; }
    void addKey(const Keyframe& key);
    void setKeys(std::vector<Keyframe> keys);

    void reflect(Reflector& r);

private:
    void sortKeys();
    std::vector<Keyframe> keyList;
};

// Content writes a curve as {"keys": [...]} or, for a curve that never changes, as a plain number.
template <>
struct Codec<AnimationCurve> {
    static Json write(const AnimationCurve& c, ReflectContext& ctx) {
        return writeFields(const_cast<AnimationCurve&>(c), ctx);
    }
    static void read(const Json& j, AnimationCurve& c, ReflectContext& ctx) {
        if (j.is_number()) {
            c = AnimationCurve::constant(j.get<float>());
            return;
        }
        if (!j.is_object()) {
            ctx.error("expected a number or {\"keys\": [...]}, got " + j.dump());
            return;
        }
        readFields(c, j, ctx);
    }
};

// Only the red, green and blue of a colour key count; opacity comes from the alpha keys.
struct GradientColorKey {
    Color color = Color::white();
    float time = 0;

    void reflect(Reflector& r);
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;

    void reflect(Reflector& r);
};

// Blend: linear between neighbouring keys. Fixed: no blending; each key's colour holds from the
// previous key's time up to its own time, the way gradient editors show stepped gradients.
enum class GradientMode { Blend, Fixed };

template <>
struct EnumNames<GradientMode> {
    static const std::vector<std::pair<GradientMode, const char*>>& list();
};

class Gradient {
public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas,
             GradientMode mode = GradientMode::Blend);

    // Without colour keys the colour is white; without alpha keys the alpha is 1.
    Color evaluate(float t) const;

    const std::vector<GradientColorKey>& colorKeys() const { return colors; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphas; }
    void setKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

    GradientMode mode = GradientMode::Blend;

    void reflect(Reflector& r);

private:
    void sortKeys();
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
};

}  // namespace engine
