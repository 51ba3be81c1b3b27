// The easing formulas. They are the usual textbook shapes, written out so that the ends are exact.
#include "engine/Easing.h"

#include <cmath>

#include "engine/Math.h"

namespace engine {

namespace {

// Sets how far the Back easings leave the range: with this value OutBack peaks at about 1.1 near t
// = 0.58, and InBack dips to about -0.1 near t = 0.42.
constexpr float kBackOvershoot = 1.70158f;

// Four parabolas of equal curvature, each touching 1 where it meets the next. A branch shifts t to
// the middle of its arc and adds the arc's lowest height (0.75, 0.9375, 0.984375). For t = 0.5 the
// second arc applies: t becomes about -0.045, giving 0.0156 + 0.75 = 0.7656.
float outBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The same bounce turned round in both time and value: t = 0.5 gives 1 - 0.7656 = 0.2344.
float inBounce(float t) { return 1.0f - outBounce(1.0f - t); }

}  // namespace

const std::vector<std::pair<Ease, const char*>>& EnumNames<Ease>::list() {
    static const std::vector<std::pair<Ease, const char*>> names = {
        {Ease::Linear, "Linear"},           {Ease::InQuad, "InQuad"},     {Ease::OutQuad, "OutQuad"},
        {Ease::InOutQuad, "InOutQuad"},     {Ease::InCubic, "InCubic"},   {Ease::OutCubic, "OutCubic"},
        {Ease::InOutCubic, "InOutCubic"},   {Ease::InSine, "InSine"},     {Ease::OutSine, "OutSine"},
        {Ease::InOutSine, "InOutSine"},     {Ease::InBounce, "InBounce"}, {Ease::OutBounce, "OutBounce"},
        {Ease::InOutBounce, "InOutBounce"}, {Ease::OutBack, "OutBack"},   {Ease::InBack, "InBack"},
    };
    return names;
}

float ease(Ease type, float t) {
    // Negated because a comparison with NaN is false; a plain t <= 0 would let NaN through to the
    // formulas.
    if (!(t > 0.0f)) return 0.0f;  // also NaN
    if (t >= 1.0f) return 1.0f;
    switch (type) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * kPi));
        case Ease::InBounce:
            return inBounce(t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            // Each half runs a whole bounce at double speed and half height, and both meet at 0.5.
            // For t = 0.75 the result is 0.5 + 0.5 * outBounce(0.5), about 0.883.
            return t < 0.5f ? 0.5f * inBounce(2.0f * t) : 0.5f + 0.5f * outBounce(2.0f * t - 1.0f);
        case Ease::OutBack: {
            // u runs from -1 to 0, so the square term outweighs the cube near the end and lifts
            // the result above 1.
            float u = t - 1.0f;
            return 1.0f + (kBackOvershoot + 1.0f) * u * u * u + kBackOvershoot * u * u;
        }
        case Ease::InBack:
            return (kBackOvershoot + 1.0f) * t * t * t - kBackOvershoot * t * t;
    }
    // Reached only by a value that is none of the enumerators; it moves linearly.
    return t;
}

}  // namespace engine
