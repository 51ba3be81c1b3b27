// Clips as animator states play them: parts follow the keys at the state's normalised time with the
// keys' easings, loops wrap and single plays hold their end, values a state leaves out go back to
// rest, layers and transitions blend, and events fire once per pass and reach the listeners on the
// animator's object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Checks keyframe clips on two levels. The first tests sample a ClipTrack or TrackSampler directly
// at chosen times; the ClipTest fixture plays clips through an Animator on a guest with one arm.
// There wave() swaps the controller's layers and rebinds, a test then starts a state with a
// trigger or play(), and frames() steps the world by 0.1 s. Wave lasts 1 s, so each frame is a
// tenth of the clip and the expected arm heights can be worked out by hand.
ClipTrack raise(const std::string& path, float from, float to, Ease ease = Ease::Linear) {
    return {.path = path,
            .property = ClipProperty::Position,
            .keys = {{.time = 0, .value = {0, from, 0}}, {.time = 1, .value = {0, to, 0}, .ease = ease}}};
}

// Notes the events it hears in order and with repeats, so a test can check both how often and in
// what sequence they fired.
struct Listener : Component, ClipEventListener {
    std::vector<std::string> heard;
    void onClipEvent(const std::string& name) override { heard.push_back(name); }
};

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The object's name must match the path in raise("Arm", ...), which is looked up from the
        // animator's object. Its rest at x 0.3 and height 1 differs from the clips' x of 0, which
        // shows who is setting it.
        arm = world.createObject("Arm", guest);
        arm->transform().setLocalPosition({0.3f, 1, 0});
        animator = guest->addComponent<Animator>();
        controller->parameters = {{.name = "Go", .type = AnimatorParameterType::Trigger}};
        animator->controller = controller.get();
    }
    // The fixture owns the clips, since states hold only raw pointers. Each clip is allocated on
    // its own, so earlier pointers stay good when the vector grows.
    AnimationClip* clip(std::vector<ClipTrack> tracks, std::vector<ClipEvent> events = {}) {
        clips.push_back(std::make_unique<AnimationClip>());
        clips.back()->tracks = std::move(tracks);
        clips.back()->events = std::move(events);
        return clips.back().get();
    }
    // Idle (1 s, no clip) goes to Wave on "Go"; Wave is 1 s long.
    void wave(AnimationClip* c, bool loop, float fade = 0) {
        controller->layers = {
            {.name = "Base",
             .states = {{.name = "Idle"}, {.name = "Wave", .length = 1, .loop = loop, .clip = c}},
             .transitions = {{.from = "Any", .to = "Wave", .conditions = {{.param = "Go"}}, .duration = fade}}}};
        // The layers were replaced under a live animator, so it has to bind again before the next
        // frame uses them.
        animator->rebind();
    }
    float armY() const { return arm->transform().localPosition().y; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.1f);
    }

    World world;
    // Created while the members are initialised, so world must be declared above it.
    Object* guest = world.createObject("Guest");
    Object* arm = nullptr;
    Animator* animator = nullptr;
    std::unique_ptr<AnimatorController> controller = std::make_unique<AnimatorController>();
    std::vector<std::unique_ptr<AnimationClip>> clips;
};

}  // namespace

TEST(ClipTrackTest, KeysAreSampledWithTheLaterKeysEasing) {
    ClipTrack t{.property = ClipProperty::BlendShape,
                .shape = "Fat",
                .keys = {{.time = 0.2f, .value = {10}},
                         {.time = 0.6f, .value = {50}, .ease = Ease::InQuad},
                         {.time = 1, .value = {30}}}};
    struct Case {
        float t, expected;
    };
    // At 0.4 the time is half way from 0.2 to 0.6, and the later key's InQuad makes that 0.25: 10
    // + 0.25 * 40 = 20. At 0.8 the last key is linear, so half way from 50 to 30 is 40. Times
    // outside the keys hold the nearest end.
    const Case cases[] = {{0, 10}, {0.2f, 10}, {0.4f, 20}, {0.6f, 50}, {0.8f, 40}, {1, 30}, {1.5f, 30}};
    for (const Case& c : cases) {
        float v = -1;
        t.sample(c.t, &v);
        EXPECT_NEAR(v, c.expected, 1e-4f) << "at " << c.t;
    }
    ClipTrack tint{.property = ClipProperty::Color, .keys = {{.time = 0, .value = {1, 0, 0}}}};
    // Starts at zero, so an alpha of 1 can only have been written by the sampling.
    float rgba[4] = {};
    tint.sample(0.5f, rgba);
    EXPECT_EQ(rgba[3], 1.0f) << "a colour without alpha is opaque";
}

// Animators sample through TrackSampler, so poses depend on it giving exactly what the track gives:
// the same bits at every time, whichever way the times run (on, backwards, wrapping round a loop,
// jumping about), for every shape of track, with neighbouring tracks sharing their easing.
TEST(TrackSamplerTest, GivesTheTracksOwnValuesBitForBit) {
    auto key = [](float time, std::vector<float> value, Ease ease = Ease::InOutSine) {
        return ClipKey{.time = time, .value = std::move(value), .ease = ease};
    };
    struct Case {
        const char* name;
        ClipTrack track;
    };
    const std::vector<Case> cases = {
        {"keys in order with mixed easings",
         {.property = ClipProperty::Rotation,
          .keys = {key(0, {0, 0, 0}), key(0.25f, {-10, 0, 4}), key(0.5f, {0, 0, 0}, Ease::OutBounce),
                   key(0.75f, {-10, 0, -4}, Ease::InQuad), key(1, {0, 0, 0}, Ease::OutBack)}}},
        {"two keys at one time",
         {.property = ClipProperty::Position,
          .keys = {key(0.2f, {1, 2, 3}), key(0.5f, {4, 5, 6}), key(0.5f, {-1, 0, 1}), key(0.9f, {0, 0, 0})}}},
        {"keys out of order",
         {.property = ClipProperty::Position,
          .keys = {key(0.5f, {0, 1, 0}), key(0.2f, {1, 0, 0}), key(0.8f, {0, 0, 1})}}},
        {"a time that is not a number", {.property = ClipProperty::Scale, .keys = {key(NAN, {2, 2, 2}), key(1, {1})}}},
        {"values short of the channels", {.property = ClipProperty::Scale, .keys = {key(0, {2}), key(1, {1, 3})}}},
        {"a colour without alpha", {.property = ClipProperty::Color, .keys = {key(0, {1, 0, 0}), key(1, {0, 1, 0})}}},
        {"one key", {.property = ClipProperty::BlendShape, .keys = {key(0.4f, {30})}}},
        {"no keys", {.property = ClipProperty::Scale}},
        {"curves", {.property = ClipProperty::BlendShape, .curves = {AnimationCurve::easeInOut(0, 0, 1, 100)}}},
    };
    // Each run of times moves in a different way, since a sampler that starts its search from the
    // last place it found could go wrong in one direction only.
    std::vector<float> times;
    for (int i = 0; i <= 130; ++i) times.push_back(static_cast<float>(i) / 107.0f);       // on, past the end
    for (int i = 130; i >= -20; i -= 3) times.push_back(static_cast<float>(i) / 113.0f);  // back, before 0
    for (int i = 0; i < 400; ++i) times.push_back(static_cast<float>(i % 37) / 37.0f);    // round a loop
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    Random random(11);
    for (int i = 0; i < 200; ++i) times.push_back(random.range(-0.1f, 1.1f));
    // Exact key times, the same time twice, and NAN between ordinary times: after a time that is
    // not a number the sampler must still find its place again. Zero comes with both signs.
    times.insert(times.end(), {0.25f, 0.5f, 0.5f, NAN, 0.75f, NAN, 1.0f, 0.0f, -0.0f});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same track twice, so the second shares the first one's easing at each time.
        TrackSampler first(c.track), second(c.track);
        // Both samplers live through the whole list, so whatever they remember from one time is
        // carried into the next.
        for (float t : times) {
            // -7 marks channels that nobody wrote. Where the track leaves a channel alone, as one
            // with fewer channels does, the sampler must leave it alone too.
            float expected[4] = {-7, -7, -7, -7}, got[4] = {-7, -7, -7, -7}, shared[4] = {-7, -7, -7, -7};
            c.track.sample(t, expected);
            // A new one for each time: the first sampler fills it in and the second, on the same
            // keys, may reuse it.
            SegmentEase ease;
            first.sample(t, got, ease);
            second.sample(t, shared, ease);
            // Compares bytes instead of numbers: identical NANs then count as equal, while 0 and
            // -0 count as different.
            EXPECT_EQ(std::memcmp(expected, got, sizeof got), 0)
                << "at " << t << ": " << got[0] << " for " << expected[0];
            EXPECT_EQ(std::memcmp(expected, shared, sizeof got), 0) << "at " << t << " with the easing shared";
        }
    }
}

TEST_F(ClipTest, APartFollowsTheClipAndGoesBackToRestWhenTheStateHasNone) {
    wave(clip({raise("Arm", 1, 2)}), false);
    frames(2);
    EXPECT_FLOAT_EQ(armY(), 1) << "Idle moves nothing";
    animator->setTrigger("Go");
    frames(1);  // the transition fires; Wave starts at 0
    frames(4);
    // Four frames into Wave is 0.4 of the clip: 1 + 0.4 * (2 - 1) = 1.4.
    EXPECT_NEAR(armY(), 1.4f, 1e-4f);
    EXPECT_FLOAT_EQ(arm->transform().localPosition().x, 0) << "the clip owns all three numbers it keys";
    // Now 1.4 s into a state of 1 s; wrapping round would give 1.4 again, so 2.0 shows that the
    // end is held.
    frames(10);
    EXPECT_NEAR(armY(), 2.0f, 1e-4f) << "a single play holds its end";
    // Goes straight to Idle without a transition. Idle has no clip, so height and x must both come
    // back from the stored rest pose.
    animator->play("Idle");
    frames(1);
    EXPECT_NEAR(armY(), 1.0f, 1e-4f) << "back to where the arm rested";
    EXPECT_FLOAT_EQ(arm->transform().localPosition().x, 0.3f);
}

TEST_F(ClipTest, LoopsWrapAndEventsFirePerPassToListenersOfTheAnimatorsObject) {
    // Three listeners for three cases: an enabled one on the animator's object, a disabled one
    // beside it, and one on a child.
    auto* near = guest->addComponent<Listener>();
    auto* off = guest->addComponent<Listener>();
    off->setEnabled(false);
    auto* elsewhere = arm->addComponent<Listener>();
    wave(clip({raise("Arm", 1, 2)}, {{.time = 0, .name = "Start"}, {.time = 0.5f, .name = "Release"}}), true);
    animator->play("Wave");
    frames(3);
    EXPECT_NEAR(armY(), 1.3f, 1e-4f);
    // Twelve frames in all are 1.2 s, which wraps to 0.2 of the clip and a height of 1.2.
    frames(9);
    EXPECT_NEAR(armY(), 1.2f, 1e-4f) << "1.2 s into a 1 s loop";
    // Start fires at 0 and again at the wrap at 1 s, Release at 0.5 s. The second Release would be
    // due at 1.5 s, which is not reached.
    EXPECT_EQ(near->heard, (std::vector<std::string>{"Start", "Release", "Start"}));
    EXPECT_TRUE(off->heard.empty()) << "a disabled listener hears nothing";
    EXPECT_TRUE(elsewhere->heard.empty()) << "only the animator's own object hears its clips";

    wave(clip({raise("Arm", 1, 2)}, {{.time = 0.5f, .name = "Release"}}), false);
    near->heard.clear();
    animator->play("Wave");
    // Three seconds are three times the clip's length, enough for a single play to fire again if
    // it wrongly wrapped.
    frames(30);
    EXPECT_EQ(near->heard, (std::vector<std::string>{"Release"})) << "a single play fires once";
}

TEST_F(ClipTest, LayersBlendByWeightAndTransitionsCrossfade) {
    // Both keys hold the same height, so the pose does not change with time and only the weights
    // can move the arm.
    AnimationClip* low = clip({raise("Arm", 2, 2)});
    AnimationClip* high = clip({raise("Arm", 4, 4)});
    controller->layers = {{.name = "Base", .states = {{.name = "Hold", .loop = true, .clip = low}}},
                          {.name = "Top", .weight = 0.25f, .states = {{.name = "Lift", .loop = true, .clip = high}}}};
    animator->rebind();
    frames(1);
    // 2 + 0.25 * (4 - 2) = 2.5.
    EXPECT_NEAR(armY(), 2.5f, 1e-4f) << "a quarter of the way from the base layer to the top one";
    animator->setLayerWeight(1, 0);
    frames(1);
    EXPECT_NEAR(armY(), 2.0f, 1e-4f);

    // The layers have left the arm at height 2. It is put back before wave() rebinds, because the
    // fade below is reckoned from a rest of 1.
    arm->transform().setLocalPosition({0.3f, 1, 0});
    wave(clip({raise("Arm", 3, 3)}), true, 0.4f);
    frames(1);
    animator->setTrigger("Go");
    frames(1);
    EXPECT_TRUE(animator->isInState(0, "Wave")) << "the game sees the new state at once";
    frames(2);
    // The trigger's frame starts the fade and two more take it 0.2 s into its 0.4 s: 1 + 0.5 * (3
    // - 1) = 2.
    EXPECT_NEAR(armY(), 2.0f, 1e-3f) << "half way through the fade from rest (1) to the clip (3)";
    frames(2);
    EXPECT_NEAR(armY(), 3.0f, 1e-4f);
}

TEST_F(ClipTest, MistakesInClipsAreNamed) {
    AnimationClip bad;
    // The second key is wrong twice, in its time and in its number of values, and both must be
    // reported: one mistake may not hide the other.
    bad.tracks = {{.path = "Arm",
                   .property = ClipProperty::Position,
                   .keys = {{.time = 0.5f, .value = {0, 1, 0}}, {.time = 0.2f, .value = {1}}}},
                  {.path = "Body", .property = ClipProperty::BlendShape, .keys = {{.time = 0, .value = {1}}}}};
    bad.events = {{.time = 1.5f, .name = "Late"}};
    std::vector<std::string> p = bad.problems();
    // Looks for a part of a message, so the wording around it may change without breaking the
    // test.
    auto has = [&](const std::string& text) {
        return std::any_of(p.begin(), p.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Tracks[0] (Arm).Keys[1]: keys must come in order of time"));
    EXPECT_TRUE(has("Tracks[0] (Arm).Keys[1]: Value needs 3 numbers, got 1"));
    EXPECT_TRUE(has("Tracks[1] (Body): a BlendShape track needs a Shape"));
    EXPECT_TRUE(has("Events[0]: Time must be from 0 to 1"));

    // The path names a part that the guest does not have. This shows up only when the clip is
    // played on an object, so it is looked for in the world's log and not in problems().
    wave(clip({raise("Missing/Hand", 0, 1)}), true);
    animator->play("Wave");
    // Several frames, so a warning repeated on each of them would push the count above 1.
    frames(3);
    int warned = 0;
    for (auto& line : world.log().lines())
        if (line.text.find("moves \"Missing/Hand\", which is not a part of it") != std::string::npos) ++warned;
    EXPECT_EQ(warned, 1) << "warned once, and the rest of the clip still plays";
}
