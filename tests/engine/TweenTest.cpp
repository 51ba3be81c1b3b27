// Tweens driven by the world's frame loop: when they start, move and end, how loops and delays
// play out, and what happens when their target or the time scale changes under them.
#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/World.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Members are built in the order they are declared, and the others are all obtained from world, so
// world has to stay first. Asking for the tween system here also means it exists before the first
// frame.
struct Rig {
    World world;
    TweenSystem& tweens = world.system<TweenSystem>();
    Object* bride = world.createObject("Bride");
    Transform& t = bride->transform();

    void frames(int n, float seconds = kFrame) {
        for (int i = 0; i < n; ++i) world.step(seconds);
    }
};

// A component with one plain number, for tweens that reach their value through a getter and setter
// and name the component as their target.
struct Gauge : Component {
    float fill = 0;
};

// The tolerance is absolute and applies to each axis alone. It absorbs the rounding of summed
// frame times; values a finished tween must hit exactly are compared with EXPECT_EQ instead.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---- timing ----

TEST(TweenTiming, ReachesTheEndExactlyAtTheDuration) {
    struct Case {
        int fps;
        float seconds;
        int frames;
    };
    // At 25 and 90 frames a second the rounded frame times add up to just under the duration.
    const Case cases[] = {{60, 1.0f, 60}, {25, 1.0f, 25}, {90, 1.0f, 90}, {30, 0.5f, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        Rig rig;
        float frame = 1.0f / static_cast<float>(c.fps);
        int completed = 0;
        Vec3 seenOnComplete;
        // The position is read inside the callback to show that the end value is already written
        // when completion is reported.
        Tween tw = doLocalMove(rig.t, {6, 0, 0}, c.seconds).setEase(Ease::Linear).onComplete([&] {
            ++completed;
            seenOnComplete = rig.t.localPosition();
        });
        // An odd count rounds down: at 25 frames this is 12, and the expected x is 6 * 12 / 25 =
        // 2.88.
        const int half = c.frames / 2;  // whole frames
        rig.frames(half, frame);
        EXPECT_NEAR(rig.t.localPosition().x, 6.0f * static_cast<float>(half) / static_cast<float>(c.frames), 1e-4f);
        // Stops one frame short of the end. For 25 frames that is 12 + 12 = 24, where x is 5.76
        // and nothing may have completed yet.
        rig.frames(c.frames - c.frames / 2 - 1, frame);
        EXPECT_LT(rig.t.localPosition().x, 6.0f);
        EXPECT_TRUE(tw.isActive());
        EXPECT_EQ(completed, 0);

        // This one frame must finish the tween even where the summed times fall just short of the
        // duration; otherwise the end would come a frame late and the exact comparison would fail.
        rig.frames(1, frame);
        EXPECT_EQ(rig.t.localPosition(), Vec3(6, 0, 0));
        EXPECT_FALSE(tw.isActive());
        EXPECT_TRUE(tw.isComplete());
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(seenOnComplete, Vec3(6, 0, 0));
        EXPECT_NEAR(tw.elapsed(), c.seconds, 1e-6f);

        rig.frames(10, frame);
        // Completing a tween that has already ended must do nothing, or the callback would be
        // counted twice.
        tw.kill(true);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(rig.tweens.activeCount(), 0u);
    }
}

TEST(TweenTiming, DelayHoldsTheStartAndTheFromValueIsReadAfterIt) {
    Rig rig;
    Tween tw = doLocalMove(rig.t, {6, 0, 0}, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
    rig.frames(15);
    EXPECT_EQ(rig.t.localPosition(), Vec3(0, 0, 0));
    // Moved while the tween waits: it starts from here, not from where it was made.
    rig.t.setLocalPosition({2, 0, 0});
    // These 15 frames use up the rest of the half second of delay. The elapsed time is still 0
    // afterwards, because it does not count the delay.
    rig.frames(15);
    expectNear(rig.t.localPosition(), {2, 0, 0});
    EXPECT_NEAR(tw.elapsed(), 0.0f, 1e-6f);
    // Half of the travel from 2 to 6 gives 4; had the start been read when the tween was made, x
    // would be 3 here.
    rig.frames(30);
    expectNear(rig.t.localPosition(), {4, 0, 0});
    rig.frames(29);
    EXPECT_TRUE(tw.isActive());
    rig.frames(1);
    EXPECT_EQ(rig.t.localPosition(), Vec3(6, 0, 0));
    EXPECT_TRUE(tw.isComplete());
}

TEST(TweenTiming, LoopsVisitTheRightValues) {
    struct Sample {
        int frame;
        float x;
    };
    struct Case {
        const char* what;
        int count;
        LoopType type;
        Ease ease;
        // Samples must be listed by rising frame, since the loop below looks at one at a time and
        // does not go back.
        std::vector<Sample> samples;
        int completesAt;
        // A yoyo with an even number of legs ends where it began, at 0, and one with an odd number
        // ends at 6. A restarting loop ends at 6 whatever its count.
        float endX;
    };
    const Case cases[] = {
        {"restart twice", 2, LoopType::Restart, Ease::Linear, {{30, 3}, {60, 0}, {90, 3}, {105, 4.5f}}, 120, 6},
        {"yoyo there and back",
         2,
         LoopType::Yoyo,
         Ease::Linear,
         {{30, 3}, {45, 4.5f}, {60, 6}, {75, 4.5f}, {90, 3}},
         120,
         0},
        {"yoyo three legs", 3, LoopType::Yoyo, Ease::Linear, {{90, 3}, {120, 0}, {150, 3}}, 180, 6},
        // Going back plays the eased forward leg in reverse: the same places at mirrored times.
        {"yoyo eased",
         2,
         LoopType::Yoyo,
         Ease::InQuad,
         {{15, 0.375f}, {45, 3.375f}, {75, 3.375f}, {105, 0.375f}},
         120,
         0},
    };
    // Where two loops meet, the frame belongs to the start of the next one: restarting reads 0 at
    // frame 60, not 6. For the eased yoyo, frame 45 gives 6 * 0.75 * 0.75 = 3.375, and frame 75,
    // 15 frames into the way back, gives the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        int completed = 0;
        Tween tw = doLocalMove(rig.t, {6, 0, 0}, 1.0f).setEase(c.ease).setLoops(c.count, c.type).onComplete([&] {
            ++completed;
        });
        size_t next = 0;
        for (int frame = 1; frame < c.completesAt; ++frame) {
            rig.frames(1);
            if (next < c.samples.size() && c.samples[next].frame == frame) {
                EXPECT_NEAR(rig.t.localPosition().x, c.samples[next].x, 1e-4f) << "frame " << frame;
                ++next;
            }
        }
        // Without this check a sample that was out of order or too late would be skipped in
        // silence, along with those after it.
        EXPECT_EQ(next, c.samples.size());
        EXPECT_TRUE(tw.isActive());
        rig.frames(1);
        EXPECT_EQ(rig.t.localPosition().x, c.endX);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(tw.completedLoops(), c.count);
    }
}

TEST(TweenTiming, EndlessLoopNeverCompletesUntilKilledWithCompletion) {
    Rig rig;
    int completed = 0;
    Tween tw = doLocalMove(rig.t, {6, 0, 0}, 1.0f).setEase(Ease::Linear).setLoops(-1).onComplete([&] { ++completed; });
    // 630 frames are 10.5 seconds: ten whole loops and half of the eleventh, so x is 3. The
    // tolerance is wider than elsewhere because rounding builds up over so many frames.
    rig.frames(630);
    EXPECT_TRUE(tw.isActive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tw.completedLoops(), 10);
    EXPECT_NEAR(rig.t.localPosition().x, 3.0f, 1e-3f);
    // Killing with completion moves the value to the end of the leg and reports completion once,
    // the only way this tween gets to do so. The frames after it show that nothing is left
    // running.
    tw.kill(true);
    EXPECT_EQ(rig.t.localPosition().x, 6.0f);
    EXPECT_EQ(completed, 1);
    rig.frames(30);
    EXPECT_EQ(rig.t.localPosition().x, 6.0f);
    EXPECT_EQ(completed, 1);
}

TEST(TweenTiming, ZeroLengthTweensEndOnTheirFirstFrame) {
    Rig rig;
    float once = 0, endless = 0;
    int completed = 0;
    rig.tweens.doFloat([&] { return once; }, [&](float v) { once = v; }, 5, 0).onComplete([&] { ++completed; });
    // A loop without length uses up no time, so repeating it until the frame's time is spent would
    // never end. The tween has to set its value, stay active and let the frame go on.
    Tween forever = rig.tweens.doFloat([&] { return endless; }, [&](float v) { endless = v; }, 5, 0).setLoops(-1);
    rig.frames(3);
    EXPECT_EQ(once, 5.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(endless, 5.0f);
    EXPECT_TRUE(forever.isActive());
}

TEST(TweenTiming, UnscaledTweenRunsWhileTheGameIsPaused) {
    Rig rig;
    Object* hud = rig.world.createObject("Hud");
    rig.world.time().setTimeScale(0);
    Tween scaled = doLocalMove(rig.t, {6, 0, 0}, 1.0f).setEase(Ease::Linear);
    Tween unscaled = doLocalMove(hud->transform(), {6, 0, 0}, 1.0f).setEase(Ease::Linear).setUnscaled();
    rig.frames(30);
    EXPECT_EQ(rig.t.localPosition().x, 0.0f);
    EXPECT_NEAR(hud->transform().localPosition().x, 3.0f, 1e-4f);
    rig.frames(30);
    EXPECT_EQ(rig.t.localPosition().x, 0.0f);
    // A time scale of 0 gives the tween no time but does not pause it, so it still counts as
    // playing and goes on once the scale is raised.
    EXPECT_TRUE(scaled.isPlaying());
    EXPECT_TRUE(unscaled.isComplete());

    rig.world.time().setTimeScale(0.5f);
    // 60 frames at half speed are worth half a second, which brings the scaled tween to 3. The
    // second spent at scale 0 has added nothing.
    rig.frames(60);
    EXPECT_NEAR(rig.t.localPosition().x, 3.0f, 1e-4f);
}

// Tweens made during a frame's update take part in that frame's tween stage with the frame's
// whole time; tweens made after the stage (late update, callbacks) first move in the next frame.
struct Launcher : Component {
    Tween walk, grow, back;
    void update() override {
        // An empty handle is neither active nor complete, so the tween is made on the first
        // update. Once it has ended it stays complete, which keeps later updates from starting it
        // again.
        if (walk.isActive() || walk.isComplete()) return;
        walk = doLocalMove(transform(), {6, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([this] {
            back = doLocalMove(transform(), {0, 0, 0}, 1.0f).setEase(Ease::Linear);
        });
    }
    void lateUpdate() override {
        if (!grow.isActive() && !grow.isComplete()) grow = doScale(transform(), 7.0f, 1.0f).setEase(Ease::Linear);
    }
};

TEST(TweenTiming, FrameOfCreationDecidesTheFirstStep) {
    World world;  // the tween system is first used from inside a frame
    Object* o = world.createObject("Bride");
    auto* launcher = o->addComponent<Launcher>();
    world.step(kFrame);
    // One frame of the walk is 6 / 60 = 0.1. The scale is still one, since grow was made in late
    // update; its first step, also 6 / 60, shows a frame later as 1.1.
    EXPECT_NEAR(o->transform().localPosition().x, 0.1f, 1e-5f);
    EXPECT_EQ(o->transform().localScale(), Vec3::one());
    world.step(kFrame);
    EXPECT_NEAR(o->transform().localPosition().x, 0.2f, 1e-5f);
    expectNear(o->transform().localScale(), {1.1f, 1.1f, 1.1f});

    // Two frames have already run, so counting from 2 makes 60 in all. The walk ends in the last
    // of them and its callback makes back, which must not move before the next frame: x is exactly
    // 6 here and 5.9 after one more.
    for (int i = 2; i < 60; ++i) world.step(kFrame);
    EXPECT_TRUE(launcher->walk.isComplete());
    EXPECT_EQ(o->transform().localPosition().x, 6.0f);
    ASSERT_TRUE(launcher->back.isActive());
    world.step(kFrame);
    EXPECT_NEAR(o->transform().localPosition().x, 5.9f, 1e-4f);
}

TEST(TweenTiming, AdvanceByHandReturnsTheTimeItDidNotUse) {
    Rig rig;
    Tween tw = doLocalMove(rig.t, {4, 0, 0}, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
    // No frame runs in this test, so only these calls move the tween. The delay takes all of the
    // 0.3 and leaves 0.2 of itself.
    EXPECT_EQ(tw.advance(0.3f), 0.0f);
    EXPECT_EQ(rig.t.localPosition().x, 0.0f);
    rig.t.setLocalPosition({2, 0, 0});
    // 0.2 finishes the delay and the other 0.1 goes into the travel, which starts from the 2 just
    // set: 2 + 0.1 * (4 - 2) = 2.2.
    EXPECT_EQ(tw.advance(0.3f), 0.0f);
    EXPECT_NEAR(rig.t.localPosition().x, 2.2f, 1e-5f);

    tw.pause();
    EXPECT_FALSE(tw.isPlaying());
    EXPECT_TRUE(tw.isActive());
    // A paused tween takes no time, so all of it is handed back.
    EXPECT_NEAR(tw.advance(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(rig.t.localPosition().x, 2.2f, 1e-5f);

    tw.play();
    // 0.9 of the travel is left, so 0.3 of the 1.2 comes back. From then on the finished tween
    // returns whatever it is given.
    EXPECT_NEAR(tw.advance(1.2f), 0.3f, 1e-6f);
    EXPECT_EQ(rig.t.localPosition().x, 4.0f);
    EXPECT_TRUE(tw.isComplete());
    EXPECT_NEAR(tw.advance(0.2f), 0.2f, 1e-6f);

    // An empty handle behaves like a finished tween: it returns the time unused, and its setters
    // can be chained without effect.
    Tween none;
    EXPECT_NEAR(none.advance(0.1f), 0.1f, 1e-6f);
    EXPECT_FALSE(none.setEase(Ease::InQuad).setLoops(3).isActive());
}

// ---- values ----

TEST(TweenValues, GenericTweensBlendFromTheValueAtTheStart) {
    Rig rig;
    float fov = 60;
    Vec2 anchor{0, 0};
    Color tint = Color::white();
    float bounce = 0;
    rig.tweens.doFloat([&] { return fov; }, [&](float v) { fov = v; }, 30, 0.5f).setEase(Ease::Linear);
    rig.tweens.to<Vec2>([&] { return anchor; }, [&](Vec2 v) { anchor = v; }, Vec2{10, -10}, 0.5f).setEase(Ease::Linear);
    rig.tweens.doColor([&] { return tint; }, [&](Color c) { tint = c; }, Color::clear(), 0.5f).setEase(Ease::Linear);
    rig.tweens.doFloat([&] { return bounce; }, [&](float v) { bounce = v; }, 10, 1.0f).setEase(Ease::OutBack);
    fov = 90;  // before the first frame: the tween starts from here
    // Halfway through the half-second tweens. Fov reads 60, midway from 90 to 30; starting from
    // the 60 it held when the tween was made, it would read 45.
    rig.frames(15);
    EXPECT_NEAR(fov, 60.0f, 1e-3f);
    EXPECT_NEAR(anchor.x, 5.0f, 1e-4f);
    EXPECT_NEAR(anchor.y, -5.0f, 1e-4f);
    EXPECT_NEAR(tint.r, 0.5f, 1e-5f);
    EXPECT_NEAR(tint.a, 0.5f, 1e-5f);
    rig.frames(15);
    EXPECT_EQ(fov, 30.0f);
    EXPECT_EQ(anchor, Vec2(10, -10));
    EXPECT_EQ(tint, Color::clear());
    // Overshooting easings carry the value past the end and back.
    rig.frames(15);
    EXPECT_GT(bounce, 10.0f);
    EXPECT_NEAR(bounce, 10.0f * ease(Ease::OutBack, 0.75f), 1e-3f);
    rig.frames(15);
    EXPECT_EQ(bounce, 10.0f);
}

TEST(TweenValues, WorldMoveAndScaleUnderAParent) {
    Rig rig;
    Object* carpet = rig.world.createObject("Carpet");
    carpet->transform().setLocalPosition({0, 0, 10});
    carpet->transform().setLocalScale({2, 2, 2});
    // With false the bride keeps her local position, so she starts at the carpet's own place, (0,
    // 0, 10) in the world. The halfway check relies on it: from the world's origin z would read 5.
    rig.bride->setParent(carpet, false);
    doMove(rig.t, {4, 0, 10}, 1.0f).setEase(Ease::Linear);
    doScale(rig.t, 3.0f, 1.0f).setEase(Ease::Linear);
    rig.frames(30);
    expectNear(rig.t.position(), {2, 0, 10});
    // The world position is 2 along x from the carpet, and the carpet's scale of 2 halves that to
    // 1 locally. The scale tween works on the local value, from 1 to 3, so the parent does not
    // enter into it.
    expectNear(rig.t.localPosition(), {1, 0, 0});
    expectNear(rig.t.localScale(), {2, 2, 2});
    rig.frames(30);
    expectNear(rig.t.position(), {4, 0, 10}, 1e-6f);
    EXPECT_EQ(rig.t.localScale(), Vec3(3, 3, 3));
}

TEST(TweenValues, LocalRotateTurnsTheWayTheModeSays) {
    struct Case {
        RotateMode mode;
        float halfwayYaw;
    };
    // A quarter turn short of a full circle: Euler goes 270 degrees round, Shortest goes back 90.
    const Case cases[] = {{RotateMode::Euler, 135}, {RotateMode::Shortest, 315}};
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.mode));
        Rig rig;
        doLocalRotate(rig.t, {0, 270, 0}, 1.0f, c.mode).setEase(Ease::Linear);
        rig.frames(30);
        // The angle between the two rotations is compared, not their components, because a
        // quaternion and its negative stand for the same turn.
        EXPECT_LT(angleBetween(rig.t.localRotation(), Quat::euler({0, c.halfwayYaw, 0})), 0.05f);
        rig.frames(30);
        EXPECT_LT(angleBetween(rig.t.localRotation(), Quat::euler({0, 270, 0})), 0.05f);
    }
}

TEST(TweenValues, LocalJumpPeaksAtJumpPowerAndLandsOnTheEnd) {
    Rig rig;
    rig.t.setLocalPosition({0, 1, 0});
    Tween jump = doLocalJump(rig.t, {4, 1, 0}, 2.0f, 2, 1.0f);  // default easing on the travel
    // Both starting values lie outside the heights the jump can reach, 1 to 3, so the first frame
    // replaces them.
    float peak = -1, lowest = 10;
    for (int frame = 1; frame <= 60; ++frame) {
        rig.frames(1);
        float y = rig.t.localPosition().y;
        peak = std::max(peak, y);
        lowest = std::min(lowest, y);
        // The tops of the hops, and between them on the ground, three quarters of the way under
        // the out-easing.
        if (frame == 15 || frame == 45) {
            // The hops follow plain time while the travel is eased: two hops in 60 frames peak at
            // 15 and 45, at the starting height of 1 plus the jump power of 2.
            EXPECT_NEAR(y, 3.0f, 1e-4f) << "frame " << frame;
        }
        if (frame == 30) {
            expectNear(rig.t.localPosition(), {3, 1, 0});
        }
    }
    EXPECT_NEAR(peak, 3.0f, 1e-4f);
    EXPECT_GE(lowest, 1.0f);
    EXPECT_TRUE(jump.isComplete());
    EXPECT_EQ(rig.t.localPosition(), Vec3(4, 1, 0));
}

// ---- killing and targets ----

TEST(TweenKill, KillTweensOfStopsOnlyThatTarget) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "with completion" : "without completion");
        Rig rig;
        Object* groom = rig.world.createObject("Groom");
        int completed = 0;
        doLocalMove(rig.t, {6, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { ++completed; });
        doScale(rig.t, 2.0f, 1.0f).setEase(Ease::Linear).onComplete([&] { ++completed; });
        Tween other = doLocalMove(groom->transform(), {0, 0, 4}, 1.0f).setEase(Ease::Linear);
        rig.frames(30);

        EXPECT_TRUE(rig.tweens.isTweening(&rig.t));
        // Targets are matched by identity. The move and scale were made on the transform, so
        // asking for the object that owns it finds nothing and leaves both running.
        EXPECT_EQ(rig.tweens.killTweensOf(rig.bride), 0);  // the object is not the transform
        EXPECT_EQ(rig.tweens.killTweensOf(&rig.t, complete), 2);
        // At 30 of 60 frames the move is at 3 and the scale at 1.5. A plain kill leaves them there
        // without a callback; completion takes both to their ends and calls each callback once.
        Vec3 position = complete ? Vec3(6, 0, 0) : Vec3(3, 0, 0);
        Vec3 size = complete ? Vec3(2, 2, 2) : Vec3(1.5f, 1.5f, 1.5f);
        expectNear(rig.t.localPosition(), position);
        expectNear(rig.t.localScale(), size);
        EXPECT_EQ(completed, complete ? 2 : 0);
        EXPECT_FALSE(rig.tweens.isTweening(&rig.t));

        rig.frames(30);
        expectNear(rig.t.localPosition(), position);
        expectNear(rig.t.localScale(), size);
        EXPECT_EQ(completed, complete ? 2 : 0);
        EXPECT_TRUE(other.isComplete());
        EXPECT_EQ(groom->transform().localPosition(), Vec3(0, 0, 4));
        EXPECT_EQ(rig.tweens.killTweensOf(&rig.t, complete), 0);
    }
}

TEST(TweenKill, KillFromInsideItsOwnCallback) {
    Rig rig;
    int updates = 0;
    // Starts as true so that the false expected at the end also proves that the callback ran.
    bool activeInComplete = true;
    Tween tw = doLocalMove(rig.t, {6, 0, 0}, 1.0f).setEase(Ease::Linear);
    // Handles held inside a tween's own callbacks must not keep it alive for ever.
    tw.onUpdate([&updates, tw]() mutable {
        if (++updates == 30) tw.kill();
    });
    Tween finisher = rig.tweens.doFloat([] { return 0.0f; }, [](float) {}, 1, 0.25f);
    finisher.onComplete([&activeInComplete, finisher] { activeInComplete = finisher.isActive(); });
    rig.frames(60);
    EXPECT_EQ(updates, 30);
    // The kill comes in the callback of frame 30, after that frame's value was written; x would be
    // 2.9 if the callback came first.
    EXPECT_NEAR(rig.t.localPosition().x, 3.0f, 1e-4f);
    EXPECT_FALSE(tw.isActive());
    EXPECT_FALSE(activeInComplete);
}

TEST(TweenKill, DestroyedTargetEndsItsTweensSilently) {
    Rig rig;
    Object* bar = rig.world.createObject("Bar");
    Gauge* gauge = bar->addComponent<Gauge>();
    int updates = 0, completed = 0;
    // The getter and setter hold a bare pointer to the gauge, so they must not be called once it
    // is gone. Passing the gauge as the target is what lets the system notice and drop the tween
    // first.
    Tween fill =
        rig.tweens.doFloat([gauge] { return gauge->fill; }, [gauge](float v) { gauge->fill = v; }, 1.0f, 1.0f, gauge)
            .onUpdate([&] { ++updates; })
            .onComplete([&] { ++completed; });
    Tween slide = doLocalMove(bar->transform(), {5, 0, 0}, 1.0f).onComplete([&] { ++completed; });
    // The object itself as the target: it is no component, so only its lifetime tells.
    Tween glow = rig.tweens
                     .doFloat([gauge] { return gauge->fill; }, [gauge](float v) { gauge->fill = v; }, 1.0f, 2.0f,
                              Ref<Trackable>(bar))
                     .onComplete([&] { ++completed; });
    rig.frames(30);
    rig.world.destroy(bar);  // gone at the end of the next frame
    // The object lives until this frame is over, so its tweens still take part and the count
    // reaches 31, then stops.
    rig.frames(1);
    EXPECT_EQ(updates, 31);
    rig.frames(60);
    EXPECT_EQ(updates, 31);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(fill.isActive());
    EXPECT_FALSE(slide.isActive());
    EXPECT_FALSE(glow.isActive());
    // Asking for completion after the target is gone must neither write the end value nor report
    // completion.
    fill.kill(true);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(rig.tweens.activeCount(), 0u);
}

TEST(TweenKill, TargetDestroyedByAnEarlierTweenInTheSameFrame) {
    Rig rig;
    Object* bar = rig.world.createObject("Bar");
    Gauge* gauge = bar->addComponent<Gauge>();
    int frame = 0, fillUpdates = 0;
    // This tween is made first and so is advanced first in each frame. At frame 30 it destroys the
    // bar while the bar's own tweens are still waiting for their turn in that frame.
    doLocalMove(rig.t, {6, 0, 0}, 1.0f).onUpdate([&] {
        if (++frame == 30) rig.world.destroyImmediate(bar);
    });
    rig.tweens.doFloat([gauge] { return gauge->fill; }, [gauge](float v) { gauge->fill = v; }, 1.0f, 1.0f, gauge)
        .onUpdate([&] { ++fillUpdates; });
    doScale(bar->transform(), 2.0f, 1.0f);
    rig.frames(60);
    // The fill ran in frames 1 to 29. A 30th update would mean its setter had written to a
    // destroyed gauge.
    EXPECT_EQ(fillUpdates, 29);
    EXPECT_EQ(rig.tweens.activeCount(), 0u);
}

}  // namespace
