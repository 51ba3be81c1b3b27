// Evaluation and designer fields of curves and gradients.
#include "engine/Curve.h"

#include <algorithm>

namespace engine {

void Keyframe::reflect(Reflector& r) {
    r.field("time", time);
    r.field("value", value);
    r.field("inTangent", inTangent);
    r.field("outTangent", outTangent);
}

// evaluate needs the keys in time order, so each way of filling keyList (this constructor, addKey,
// setKeys and reading content) ends in sortKeys.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keyList(std::move(keys)) { sortKeys(); }

AnimationCurve AnimationCurve::constant(float value) { return AnimationCurve({Keyframe{0, value, 0, 0}}); }

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    // Two keys at one time get slope 0 instead of a division by zero. With both tangents equal to
    // the slope between the keys, the cubic becomes a straight line: from (0, 0) to (2, 10) the
    // slope is 5 and evaluate(1) gives 0.625 * 2 + 5 - 0.625 * 2 = 5.
    float slope = t1 == t0 ? 0.0f : (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}});
}

void AnimationCurve::addKey(const Keyframe& key) {
    keyList.push_back(key);
    sortKeys();
}

void AnimationCurve::setKeys(std::vector<Keyframe> keys) {
    keyList = std::move(keys);
    sortKeys();
}

void AnimationCurve::sortKeys() {
    // The stable sort keeps keys of equal time in the order given. Two such keys inside the curve
    // make a step: the first ends the segment before it, the second starts the one after.
    std::stable_sort(keyList.begin(), keyList.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::evaluate(float t) const {
    if (keyList.empty()) return 0.0f;
    if (!(t > keyList.front().time)) return keyList.front().value;  // NaN reads the first key too
    if (t >= keyList.back().time) return keyList.back().value;
    // The checks above leave t past the first key and before the last, so both neighbours exist.
    // The key found is strictly later than t and the one before it is not, so the span is above 0
    // even when other keys share a time.
    auto next = std::upper_bound(keyList.begin(), keyList.end(), t,
                                 [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float span = b.time - a.time;
    float s = (t - a.time) / span;
    float s2 = s * s, s3 = s2 * s;
    // Hermite weights for s running from 0 to 1 across the segment. Tangents are slopes over time,
    // not over s, so they are scaled by span below. With flat tangents from (0, 0) to (1, 1), t =
    // 0.25 gives h01 = 0.1875 - 0.03125 = 0.15625.
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

void AnimationCurve::reflect(Reflector& r) {
    r.field("keys", keyList);
    // Content may list keys in any order. Writing must leave the list alone, because the codec
    // gets here from a const curve through a const_cast.
    if (r.currentMode() == Reflector::Mode::Read) sortKeys();
}

void GradientColorKey::reflect(Reflector& r) {
    // Written as [r, g, b] so that a dump does not suggest the key's own alpha means anything.
    if (r.currentMode() == Reflector::Mode::Write) {
        Vec3 rgb{color.r, color.g, color.b};
        r.field("color", rgb);
    } else {
        // Reading has to bind the member itself; a value read into a temporary like the one above
        // would be lost.
        r.field("color", color);
    }
    r.field("time", time);
}

void GradientAlphaKey::reflect(Reflector& r) {
    r.field("alpha", alpha);
    r.field("time", time);
}

const std::vector<std::pair<GradientMode, const char*>>& EnumNames<GradientMode>::list() {
    static const std::vector<std::pair<GradientMode, const char*>> names = {{GradientMode::Blend, "Blend"},
                                                                            {GradientMode::Fixed, "Fixed"}};
    return names;
}

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode blendMode)
    : mode(blendMode), colors(std::move(colorKeys)), alphas(std::move(alphaKeys)) {
    sortKeys();
}

void Gradient::setKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    colors = std::move(colorKeys);
    alphas = std::move(alphaKeys);
    sortKeys();
}

// The two lists are sorted apart from each other and need not match in length or times.
void Gradient::sortKeys() {
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(colors.begin(), colors.end(), byTime);
    std::stable_sort(alphas.begin(), alphas.end(), byTime);
}

namespace {

// Keys sorted by time; `value` reads what a key holds, `mix` blends two values.
template <class Key, class Value, class Mix>
auto sampleKeys(const std::vector<Key>& keys, float t, GradientMode mode, Value value, Mix mix) {
    // The list must not be empty, since front() is read unchecked; evaluate tests each list before
    // calling. A NaN time fails this comparison and gets the first key.
    if (!(t > keys.front().time)) return value(keys.front());
    if (t >= keys.back().time) return value(keys.back());
    // Finds the first key at or after t, which is the one whose value a Fixed gradient shows. With
    // keys at 0, 0.5 and 1, t = 0.3 gives the 0.5 key in Fixed mode and a mix of 0.6 between the
    // first two in Blend mode. An exact hit returns early, so the divisor below is above 0.
    auto next = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float time) { return k.time < time; });
    if (mode == GradientMode::Fixed || next->time == t) return value(*next);
    const Key& a = *(next - 1);
    return mix(value(a), value(*next), (t - a.time) / (next->time - a.time));
}

}  // namespace

Color Gradient::evaluate(float t) const {
    Color out = Color::white();
    if (!colors.empty()) {
        Color c = sampleKeys(
            colors, t, mode, [](const GradientColorKey& k) { return k.color; },
            [](const Color& a, const Color& b, float f) { return lerp(a, b, f); });
        // The sampled alpha is dropped here, so a colour key cannot change the opacity.
        out.r = c.r;
        out.g = c.g;
        out.b = c.b;
    }
    if (!alphas.empty()) {
        out.a = sampleKeys(
            alphas, t, mode, [](const GradientAlphaKey& k) { return k.alpha; },
            [](float a, float b, float f) { return lerp(a, b, f); });
    }
    return out;
}

void Gradient::reflect(Reflector& r) {
    r.field("colorKeys", colors);
    r.field("alphaKeys", alphas);
    r.field("mode", mode);
    if (r.currentMode() == Reflector::Mode::Read) sortKeys();
}

}  // namespace engine
