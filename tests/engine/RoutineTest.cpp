// Timed routines and delayed calls: when they resume relative to the frame hooks, and when they stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/World.h"

using namespace engine;

namespace {

// Checks routines, which are coroutines run by a component, and delayed calls against a world
// stepped by hand. Host writes a line to its log from its frame hooks and from its routines,
// mostly with the frame number, so the order of lines shows when each part ran. A routine runs
// inside startRoutine() up to its first wait and is then resumed by World::step(), after the
// update hook and before the late one. The fixture owns the world and one Host, and its tests step
// frames and look for log lines or handle states.
class Host : public Component {
public:
    std::vector<std::string> log;
    void update() override { log.push_back("update@" + std::to_string(world().time().frameCount())); }
    void lateUpdate() override { log.push_back("late@" + std::to_string(world().time().frameCount())); }

    Routine waits(float seconds) {
        log.push_back("begin");
        co_await wait(seconds);
        log.push_back("after wait@" + std::to_string(world().time().frameCount()));
    }
    Routine frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await nextFrame();
            log.push_back("frame@" + std::to_string(world().time().frameCount()));
        }
    }
    Routine unscaled(float seconds) {
        co_await waitUnscaled(seconds);
        log.push_back("unscaled done");
    }
    Routine until(bool& flag) {
        // The flag is held by reference and read again while the routine waits, so the caller's
        // variable has to live until the routine ends or is stopped.
        co_await waitUntil([&flag] { return flag; });
        log.push_back("until done@" + std::to_string(world().time().frameCount()));
    }
    Routine child() {
        log.push_back("child begin");
        co_await wait(0.05f);
        log.push_back("child end");
    }
    Routine parent() {
        log.push_back("parent begin");
        // Awaiting another routine starts it at once, up to its own first wait, and holds this one
        // until it ends.
        co_await child();
        log.push_back("parent after child@" + std::to_string(world().time().frameCount()));
    }
    Routine selfStopping() {
        log.push_back("a");
        object().setActive(false);  // hiding the owner stops its routines
        log.push_back("b");         // the current run still finishes up to the next wait
        co_await nextFrame();
        log.push_back("never");
    }
    Routine throwing() {
        // Waiting first moves the throw into a later frame, so it happens inside World::step() and
        // not inside startRoutine().
        co_await nextFrame();
        throw std::runtime_error("boom");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    World world;
    // Needs world to be built first, so the order of these two members matters. The pointer does
    // not keep the component alive: once a test destroys the object, host must not be used again.
    Host* host = world.createObject("Host")->addComponent<Host>();
    void frames(int n, float dt = 0.01f) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    bool has(const std::string& line) const {
        return std::find(host->log.begin(), host->log.end(), line) != host->log.end();
    }
};

TEST_F(RoutineTest, RunsAtOnceToFirstWaitThenResumesAfterUpdate) {
    host->startRoutine(host->waits(0.03f));
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin"}));
    frames(3);
    // 0.03 s of 0.01 s frames elapse at frame 3; the routine resumes between update and late.
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin", "update@1", "late@1", "update@2", "late@2", "update@3",
                                                   "after wait@3", "late@3"}));
}

TEST_F(RoutineTest, WaitTable) {
    struct Case {
        float seconds;
        float frame;
        int expectedFrame;
    };
    // A wait ends on the first frame whose summed time reaches it: 0.05 s at 0.02 s a frame gives
    // 0.02, 0.04, 0.06, so frame 3. A wait of 0 still takes one frame, and sixty rounded steps of
    // 1/60 must count as a full second.
    for (Case c : {Case{0.0f, 0.01f, 1}, Case{0.05f, 0.01f, 5}, Case{0.05f, 0.02f, 3}, Case{1.0f, 1.0f / 60, 60}}) {
        // A new world for each case, so that frame numbers start again from 1.
        World w;
        Host* h = w.createObject("H")->addComponent<Host>();
        h->startRoutine(h->waits(c.seconds));
        for (int i = 0; i < 100; ++i) w.step(c.frame);
        std::string expected = "after wait@" + std::to_string(c.expectedFrame);
        EXPECT_NE(std::find(h->log.begin(), h->log.end(), expected), h->log.end())
            << "wait " << c.seconds << " at frame " << c.frame;
    }
}

TEST_F(RoutineTest, NextFrameAndUntil) {
    host->startRoutine(host->frames(2));
    bool flag = false;
    host->startRoutine(host->until(flag));
    frames(3);
    EXPECT_TRUE(has("frame@1"));
    EXPECT_TRUE(has("frame@2"));
    EXPECT_FALSE(has("until done@3"));
    flag = true;
    // The flag was set between frames 3 and 4, so frame 4 is the first that can see it.
    frames(1);
    EXPECT_TRUE(has("until done@4"));
}

TEST_F(RoutineTest, ScaledWaitHoldsWhilePausedUnscaledDoesNot) {
    world.time().setTimeScale(0.0f);
    host->startRoutine(host->waits(0.02f));
    host->startRoutine(host->unscaled(0.02f));
    frames(5);
    EXPECT_TRUE(has("unscaled done"));
    EXPECT_FALSE(has("after wait@5"));
    world.time().setTimeScale(1.0f);
    // The five paused frames added nothing to the scaled wait but were still counted, so two more
    // frames of 0.01 s end it at frame 7.
    frames(2);
    EXPECT_TRUE(has("after wait@7"));
}

TEST_F(RoutineTest, ParentContinuesWhenChildEnds) {
    host->startRoutine(host->parent());
    EXPECT_EQ(host->log, (std::vector<std::string>{"parent begin", "child begin"}));
    frames(5);
    EXPECT_TRUE(has("child end"));
    // The child's 0.05 s end at frame 5, and the parent goes on in that same frame, not one later.
    EXPECT_TRUE(has("parent after child@5"));
}

TEST_F(RoutineTest, StopByHandleAndStopAll) {
    // Left alone, this would log at frame 2, which the three frames below pass.
    RoutineHandle a = host->startRoutine(host->waits(0.02f));
    RoutineHandle b = host->startRoutine(host->frames(10));
    EXPECT_TRUE(a.running());
    a.stop();
    EXPECT_FALSE(a.running());
    EXPECT_EQ(a.state(), RoutineState::Cancelled);
    frames(3);
    EXPECT_FALSE(has("after wait@2"));
    // Three of the ten passes have run by now, so a routine that was still alive would log frame@4
    // next.
    host->stopAllRoutines();
    frames(2);
    EXPECT_FALSE(has("frame@4"));
    EXPECT_FALSE(b.running());
    a.stop();  // stopping twice is harmless
}

TEST_F(RoutineTest, HidingOrDestroyingTheOwnerStopsIt) {
    RoutineHandle h = host->startRoutine(host->selfStopping());
    EXPECT_EQ(host->log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(h.running());
    // Showing the object again does not bring its stopped routines back.
    host->object().setActive(true);
    frames(2);
    EXPECT_FALSE(has("never"));

    RoutineHandle w = host->startRoutine(host->frames(5));
    world.destroy(&host->object());
    // The destroyed object is checked after a frame through the handle, which can still be asked
    // once its owner is gone.
    frames(1);
    EXPECT_FALSE(w.running());

    Host* hidden = world.createObject("Hidden")->addComponent<Host>();
    hidden->object().setActive(false);
    EXPECT_FALSE(hidden->startRoutine(hidden->waits(1.0f)).running()) << "no routine starts on a hidden object";
    EXPECT_TRUE(world.log().contains("is hidden"));
}

TEST_F(RoutineTest, AFailingRoutineIsReportedAndPlayGoesOn) {
    RoutineHandle h = host->startRoutine(host->throwing());
    // The first frame resumes the routine and it throws; the second shows that the world still
    // steps afterwards.
    frames(2);
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(world.log().contains("routine failed: boom"));
}

TEST_F(RoutineTest, DelayedCallsRunOnceAndCanBeCancelled) {
    int fired = 0, cancelled = 0;
    host->invoke([&] { ++fired; }, 0.02f);
    DelayHandle c = host->invoke([&] { ++cancelled; }, 0.02f);
    c.cancel();
    int zero = 0;
    host->invoke([&] { zero = static_cast<int>(world.time().frameCount()); }, 0.0f);
    frames(1);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(zero, 1) << "a delay of 0 runs on the next frame";
    // Six frames in total, well past the 0.02 s delay, so a call that repeated would push the
    // count above 1.
    frames(5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);

    int afterDeath = 0;
    // Due on the very next frame, so only the owner's destruction can keep it from running.
    host->invoke([&] { ++afterDeath; }, 0.01f);
    world.destroy(&host->object());
    frames(3);
    EXPECT_EQ(afterDeath, 0) << "delayed calls die with their owner";
}

}  // namespace
