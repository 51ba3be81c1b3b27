// Easings, curves and gradients: the values designers see when they author motion and colour.
#include "engine/Curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Easing.h"
#include "tests/support/AssetTableContext.h"

using namespace engine;
using test_support::AssetTableContext;

namespace {

// Checks easings, animation curves and gradients against numbers worked out by hand, then sends
// curves and gradients through their JSON form and back. The struct here is the reflected holder
// for that second part: readFields fills it from parsed JSON and writeFields turns it back into
// JSON. Problems found while reading collect in the context's error list, so tests that reuse one
// context expect the list to be still empty after each good read, before bad content is tried.
struct SpeedSettings {
    AnimationCurve speed;
    Gradient tint;
    Ease ease = Ease::Linear;
    // These strings are the JSON keys, and they also begin the error paths: the tests below look
    // for "speed" and "tint.mode" in the messages, so renaming one here breaks them.
    void reflect(Reflector& r) {
        r.field("speed", speed);
        r.field("tint", tint);
        r.field("ease", ease);
    }
};

// Compares channel by channel with a small tolerance, since blended channels carry float rounding.
// Alpha is checked too, so an expected colour has to state it whenever it matters.
void expectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

// ---- easings ----

struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

TEST(Ease, MatchesHandComputedValues) {
    // The in-out rows come from the mirrored halves: InOutQuad at 0.75 is 1 - 2 * 0.25^2 = 0.875,
    // and InOutCubic at 0.75 is 1 - 4 * 0.25^3 = 0.9375.
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::Linear, 0.8f, 0.8f},
        // Out-bounce: 7.5625 t^2 on the first arc, then arcs shifted by 1.5, 2.25 and 2.625 over 2.75.
        {Ease::OutBounce, 0.2f, 0.3025f},        // 7.5625 * 0.04
        {Ease::OutBounce, 0.5f, 0.765625f},      // 7.5625 * (0.5 - 1.5/2.75)^2 + 0.75
        {Ease::OutBounce, 0.8f, 0.94f},          // 7.5625 * (0.8 - 2.25/2.75)^2 + 0.9375
        {Ease::OutBounce, 0.95f, 0.98453125f},   // 7.5625 * (0.95 - 2.625/2.75)^2 + 0.984375
        {Ease::InBounce, 0.2f, 0.06f},           // 1 - outBounce(0.8)
        {Ease::InBounce, 0.5f, 0.234375f},       // 1 - outBounce(0.5)
        {Ease::InBounce, 0.8f, 0.6975f},         // 1 - outBounce(0.2)
        {Ease::InOutBounce, 0.25f, 0.1171875f},  // inBounce(0.5) / 2
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InSine, 0.5f, 0.29289322f},   // 1 - cos(pi/4)
        {Ease::OutSine, 0.5f, 0.70710678f},  // sin(pi/4)
        {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::OutBack, 0.5f, 1.0876975f},  // overshoots: 1 + 2.70158 * (-0.125) + 1.70158 * 0.25
        {Ease::InBack, 0.5f, -0.0876975f},  // dips below 0 first
    };
    for (const EaseCase& c : cases)
        EXPECT_NEAR(ease(c.ease, c.t), c.expected, 1e-5f) << enumName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryEasingStartsAtZeroEndsAtOneAndClampsOutside) {
    for (auto& [type, name] : EnumNames<Ease>::list()) {
        // The ends are compared exactly, not within a tolerance: a formula such as 1 - cos(pi/2)
        // can miss 1 by a rounding error in float, and a finished motion has to land on its
        // target.
        EXPECT_EQ(ease(type, 0.0f), 0.0f) << name;
        EXPECT_EQ(ease(type, 1.0f), 1.0f) << name;
        EXPECT_EQ(ease(type, -0.5f), 0.0f) << name;
        // It is t that gets clamped, not the result: OutBack may go above 1 on the way, yet at t =
        // 3 it has to rest at exactly 1.
        EXPECT_EQ(ease(type, 3.0f), 1.0f) << name;
        // Just inside the ends the curve has to be close to them; a wrong branch jumps.
        EXPECT_NEAR(ease(type, 1e-4f), 0.0f, 2e-3f) << name;
        EXPECT_NEAR(ease(type, 1.0f - 1e-4f), 1.0f, 2e-3f) << name;
    }
    // Pins the size of the list, so the loop can't pass by running over too few names. A new
    // easing has to raise this number, and needs its own row in the table above.
    EXPECT_EQ(EnumNames<Ease>::list().size(), 15u);
}

// ---- curves ----

struct CurveCase {
    const char* what;
    AnimationCurve curve;
    float t;
    float expected;
};

TEST(Curve, EvaluatesHermiteSegmentsAndClampsOutsideTheKeys) {
    // Keys at 0 and 2: the tangent 2 leaving the first key is scaled by the interval of 2.
    AnimationCurve sloped({Keyframe{0, 0, 0, 2}, Keyframe{2, 1, 0, 0}});
    AnimationCurve threeKeys({Keyframe{0, 0, 0, 0}, Keyframe{1, 10, 0, 0}, Keyframe{3, 4, 0, 0}});
    // Once sorted, t = 0.5 lies midway between values 1 and 5 with flat tangents, which gives 3.
    AnimationCurve unsorted({Keyframe{1, 5, 0, 0}, Keyframe{0, 1, 0, 0}});
    const CurveCase cases[] = {
        // s = 0.25: h10 = 0.140625 -> 0.140625 * 2 * 2; h01 = 0.15625 -> 0.15625 * 1.
        {"tangent scaled by the interval", sloped, 0.5f, 0.71875f},
        // s = 0.5: h10 = 0.125 -> 0.125 * 2 * 2 = 0.5; h01 = 0.5.
        {"tangent at the middle", sloped, 1.0f, 1.0f},
        {"before the first key", sloped, -3.0f, 0.0f},
        {"after the last key", sloped, 9.0f, 1.0f},
        {"on a key", threeKeys, 1.0f, 10.0f},
        // Second segment, s = 0.5 with flat tangents: halfway between 10 and 4.
        {"second segment", threeKeys, 2.0f, 7.0f},
        // Second segment, s = 0.25: h00 = 0.84375, h01 = 0.15625.
        {"second segment quarter", threeKeys, 1.5f, 9.0625f},
        {"keys sorted by time", unsorted, 0.5f, 3.0f},
        {"linear helper midway", AnimationCurve::linear(1, 2, 3, 6), 2.5f, 5.0f},
        {"linear helper quarter", AnimationCurve::linear(1, 2, 3, 6), 1.5f, 3.0f},
        // Flat tangents: at a quarter the value has only covered h01(0.25) = 0.15625 of the way.
        {"ease in-out quarter", AnimationCurve::easeInOut(0, 10, 4, 20), 1.0f, 11.5625f},
        {"ease in-out clamps", AnimationCurve::easeInOut(0, 10, 4, 20), 5.0f, 20.0f},
        {"constant", AnimationCurve::constant(3.5f), 100.0f, 3.5f},
        {"empty", AnimationCurve(), 1.0f, 0.0f},
    };
    for (const CurveCase& c : cases) EXPECT_NEAR(c.curve.evaluate(c.t), c.expected, 1e-5f) << c.what;
}

TEST(Curve, ReadsKeysAndTheNumberShorthandFromContent) {
    AssetTableContext ctx;
    SpeedSettings settings;
    // The later key comes first on purpose: reading has to sort the keys, and the result is the
    // same curve as "sloped" above, hence 0.71875 at 0.5 again.
    readFields(settings, Json::parse(R"({"speed": {"keys": [
                   {"time": 2, "value": 1, "inTangent": 0, "outTangent": 0},
                   {"time": 0, "value": 0, "inTangent": 0, "outTangent": 2}]}})"),
               ctx);
    // The streamed message is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    ASSERT_EQ(settings.speed.keys().size(), 2u);
    EXPECT_EQ(settings.speed.keys()[0].time, 0.0f);
    EXPECT_NEAR(settings.speed.evaluate(0.5f), 0.71875f, 1e-5f);

    // A bare number becomes a constant curve. Probing at -1 and 10 also shows that the old keys
    // are gone, as they would have given 0 and 1 there.
    readFields(settings, Json::parse(R"({"speed": 4.5})"), ctx);
    EXPECT_TRUE(ctx.errors.empty());
    EXPECT_EQ(settings.speed.evaluate(-1.0f), 4.5f);
    EXPECT_EQ(settings.speed.evaluate(10.0f), 4.5f);

    // What a curve writes reads back as the same curve.
    AnimationCurve original({Keyframe{0, 1, 0, 3}, Keyframe{1.5f, -2, 0.5f, 0}});
    // Times, values and tangents here are exact in binary, so the keys can be compared with ==
    // after the round trip.
    settings.speed = original;
    Json written = writeFields(settings, ctx);
    SpeedSettings copy;
    readFields(copy, written, ctx);
    EXPECT_TRUE(ctx.errors.empty());
    EXPECT_EQ(copy.speed.keys(), original.keys());
}

TEST(Curve, ReportsBadContent) {
    struct Case {
        const char* text;
        bool keepsCurve;  // a list that did read is taken even if one of its keys had a bad field
    };
    const Case cases[] = {
        {R"({"speed": "fast"})", true},
        {R"({"speed": {"keys": 3}})", true},
        {R"({"speed": {"key": []}})", true},
        {R"({"speed": {"keys": [{"time": 0, "value": 1, "slope": 2}]}})", false},
    };
    for (const Case& c : cases) {
        AssetTableContext ctx;
        SpeedSettings settings;
        // The value 7 marks the curve that was there before the read: still finding it afterwards
        // means the bad content was not taken.
        settings.speed = AnimationCurve::constant(7);
        readFields(settings, Json::parse(c.text), ctx);
        // Has to stop the test on failure, because the next line calls front() on the list.
        ASSERT_FALSE(ctx.errors.empty()) << c.text;
        // rfind with position 0 matches only at the start, so this asks whether the message begins
        // with the field's name.
        EXPECT_EQ(ctx.errors.front().rfind("speed", 0), 0u) << ctx.errors.front();
        EXPECT_EQ(settings.speed.evaluate(0) == 7.0f, c.keepsCurve) << c.text;
    }
}

// ---- gradients ----

TEST(Gradient, BlendsColourAndAlphaKeysSeparately) {
    Gradient g({{Color(1, 0, 0), 0.0f}, {Color(0, 0, 1), 1.0f}}, {{1.0f, 0.0f}, {0.0f, 0.5f}});
    // Alpha runs from 1 to 0 between times 0 and 0.5, so 0.25 is halfway and gives 0.5, while the
    // colour is only a quarter of the way to blue.
    expectColor(g.evaluate(0.25f), {0.75f, 0, 0.25f, 0.5f});
    expectColor(g.evaluate(0.75f), {0.25f, 0, 0.75f, 0.0f});
    expectColor(g.evaluate(-1.0f), {1, 0, 0, 1});
    expectColor(g.evaluate(2.0f), {0, 0, 1, 0});
    // Keys given out of order are sorted, and a key's own alpha does not leak into the result.
    Gradient unsorted({{Color(0, 1, 0, 0), 1.0f}, {Color(0, 0, 0, 0), 0.0f}}, {});
    // With no alpha keys the result is opaque, although both colour keys carry alpha 0.
    expectColor(unsorted.evaluate(0.5f), {0, 0.5f, 0, 1});
    expectColor(Gradient().evaluate(0.3f), Color::white());
}

TEST(Gradient, FixedModeHoldsEachKeyUpToItsTime) {
    // In fixed mode the first key whose time is at or after t wins, for colour and alpha
    // separately. At 0.25 that is the green key at 0.5 and the alpha key at 0.6; past the last
    // key, the last one holds.
    Gradient g({{Color(1, 0, 0), 0.0f}, {Color(0, 1, 0), 0.5f}, {Color(0, 0, 1), 1.0f}}, {{1.0f, 0.0f}, {0.2f, 0.6f}},
               GradientMode::Fixed);
    expectColor(g.evaluate(0.0f), {1, 0, 0, 1});
    expectColor(g.evaluate(0.25f), {0, 1, 0, 0.2f});
    expectColor(g.evaluate(0.5f), {0, 1, 0, 0.2f});
    expectColor(g.evaluate(0.51f), {0, 0, 1, 0.2f});
    expectColor(g.evaluate(5.0f), {0, 0, 1, 0.2f});
}

TEST(Gradient, ReadsTheContentForm) {
    AssetTableContext ctx;
    SpeedSettings settings;
    readFields(settings, Json::parse(R"({"tint": {
                   "colorKeys": [{"color": [1, 0, 0], "time": 0}, {"color": "#0000FF", "time": 1}],
                   "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0.5, "time": 1}],
                   "mode": "Fixed"}, "ease": "OutBounce"})"),
               ctx);
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    EXPECT_EQ(settings.tint.mode, GradientMode::Fixed);
    EXPECT_EQ(settings.ease, Ease::OutBounce);
    // Tells the modes apart: fixed takes the keys at time 1, whereas blending would give half red,
    // half blue with alpha 0.75.
    expectColor(settings.tint.evaluate(0.5f), {0, 0, 1, 0.5f});

    Json written = writeFields(settings, ctx);
    // An opaque colour is written as three numbers, without its alpha.
    EXPECT_EQ(written["tint"]["colorKeys"][0]["color"], Json::parse("[1.0, 0.0, 0.0]"));
    SpeedSettings copy;
    readFields(copy, written, ctx);
    EXPECT_TRUE(ctx.errors.empty());
    expectColor(copy.tint.evaluate(0.5f), {0, 0, 1, 0.5f});

    readFields(settings, Json::parse(R"({"tint": {"mode": "Smooth"}})"), ctx);
    // Exactly one error is expected from a context used for three reads, so this also relies on
    // the earlier ones having reported nothing.
    ASSERT_EQ(ctx.errors.size(), 1u);
    EXPECT_NE(ctx.errors[0].find("tint.mode"), std::string::npos) << ctx.errors[0];
}

}  // namespace
