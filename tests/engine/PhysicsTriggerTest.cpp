// Trigger contacts: what game code sees through its trigger hooks when the bride runs through
// items, gates and walls, and what happens when those vanish mid-contact.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "tests/support/EngineChecks.h"
#include "tests/support/TriggerProbe.h"

using namespace engine;
using test_support::line;
using test_support::near;
using Probe = test_support::TriggerProbe;

namespace {

// A world with a few helpers to put probed objects, gates and a runner on the track.
class TriggerTest : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the world, so probes may write while objects die
    World world;

    // Adds a probe that writes to the fixture's log and returns it. A second call on the same
    // object adds a second receiver, which hears each event on its own.
    Probe* probe(Object* o) {
        auto* p = o->addComponent<Probe>();
        p->log = &log;
        return p;
    }
    // Creates a named, probed object at a world position, also when it has a parent. Collider and
    // body are left to the caller.
    Object* make(const std::string& name, const Vec3& at, Object* parent = nullptr) {
        Object* o = world.createObject(name, parent);
        o->transform().setPosition(at);
        probe(o);
        return o;
    }
    // A trigger box without a body, so it can only touch something that brings a body along.
    Object* gate(const std::string& name, const Vec3& at, const Vec3& size = {2, 2, 1}) {
        Object* o = make(name, at);
        auto* box = o->addComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = true;
        return o;
    }
    // A solid sphere with a body. Gravity is off, so it moves in a straight line at the given
    // velocity and stays put without one. Its name is fixed because the expected log lines and
    // find rely on it.
    Object* runner(const Vec3& at, const Vec3& velocity = {}) {
        Object* o = make("Runner", at);
        auto* body = o->addComponent<Rigidbody>();
        body->useGravity = false;
        body->setVelocity(velocity);
        o->addComponent<SphereCollider>()->radius = 0.5f;
        return o;
    }
    // Runs n frames of 0.02 s, each of which makes one physics step unless a test changes the
    // fixed step.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }
    PhysicsSystem& physics() { return world.system<PhysicsSystem>(); }
};

// After step n the sphere covers z from 0.2n - 0.5 to 0.2n + 0.5. Its front is at 2.5 in step 10
// and at 2.7 in step 11, past the gate's near face at 2.6; its back is at 3.5 in step 20 and at
// 3.7 in step 21, past the far face at 3.6.
TEST_F(TriggerTest, BodyPassingThroughGateGetsEntryStaysAndExitOnBothSides) {
    gate("Gate", {0, 0, 3.1f});     // spans z 2.6..3.6
    runner({0, 0, 0}, {0, 0, 10});  // 0.2 per step: overlapping in steps 11..20
    frames(30);

    std::vector<std::string> expected;
    // Step 11 is the entry, 12 to 20 are stays and 21 is the exit. The gate was created first, so
    // its side is heard first each time.
    for (int f = 11; f <= 21; ++f) {
        const char* hook = f == 11 ? "enter" : (f == 21 ? "exit" : "stay");
        expected.push_back(line(f, hook, "Gate", "Runner"));
        expected.push_back(line(f, hook, "Runner", "Gate"));
    }
    EXPECT_EQ(log, expected);
    // After the exit the system must not go on remembering the pair.
    EXPECT_EQ(physics().contactCount(), 0u);
}

// B is created first but comes after A both by name and along x, so only creation order can
// explain the expected log. Within one contact the earlier collider's side is also told first.
TEST_F(TriggerTest, EventsOfOneStepFollowColliderCreationOrder) {
    gate("B", {0.5f, 0, 0}, {1, 2, 1});
    gate("A", {-0.5f, 0, 0}, {1, 2, 1});
    runner({0, 0, 0});
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{line(1, "enter", "B", "Runner"), line(1, "enter", "Runner", "B"),
                                             line(1, "enter", "A", "Runner"), line(1, "enter", "Runner", "A")}));
}

TEST_F(TriggerTest, SeveralPhysicsStepsInOneFrameGiveSeveralStays) {
    gate("Gate", {0, 0, 0});
    runner({0, 0, 0});
    // Binary fractions, so that float rounding of the frame time cannot drop a step.
    world.time().setFixedDeltaTime(1.0f / 64);
    // Each frame lasts three fixed steps, so the first one gives an entry and two stays and the
    // second three stays, all under the same frame number.
    world.step(3.0f / 64);
    world.step(3.0f / 64);
    std::vector<std::string> runnerSide;
    // The space before the name and the '<' after it match only lines in which the runner is the
    // receiver, not those in which it is the other side.
    for (auto& l : log)
        if (l.find(" Runner<") != std::string::npos) runnerSide.push_back(l);
    EXPECT_EQ(runnerSide, (std::vector<std::string>{
                              line(1, "enter", "Runner", "Gate"),
                              line(1, "stay", "Runner", "Gate"),
                              line(1, "stay", "Runner", "Gate"),
                              line(2, "stay", "Runner", "Gate"),
                              line(2, "stay", "Runner", "Gate"),
                              line(2, "stay", "Runner", "Gate"),
                          }));
}

// The feet have the collider and their parent has the body. Both objects hear the entry, the
// collider's own object first, while the gate hears of it once, with the feet as the other side.
TEST_F(TriggerTest, ColliderOnChildOfBodyReportsToChildAndBodyObject) {
    Object* bride = make("Bride", {0, 0, 0});
    bride->addComponent<Rigidbody>()->useGravity = false;
    Object* feet = make("Feet", {0, 0, 0}, bride);
    feet->addComponent<SphereCollider>()->radius = 0.3f;
    gate("Gate", {0, 0, 0});
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{line(1, "enter", "Feet", "Gate"), line(1, "enter", "Bride", "Gate"),
                                             line(1, "enter", "Gate", "Feet")}));
}

// The two shapes overlap from the start, so only the arrival of a body can bring about the entry,
// and it must do so in frame 3, the first one after the body is added.
TEST_F(TriggerTest, BodyAddedDuringPlayTakesPartFromTheNextStep) {
    gate("Gate", {0, 0, 0});
    Object* shard = make("Shard", {0, 0, 0});
    shard->addComponent<SphereCollider>()->radius = 0.2f;
    frames(2);
    EXPECT_TRUE(log.empty()) << "two colliders without a body never touch";

    auto* body = shard->addComponent<Rigidbody>();
    body->useGravity = false;
    body->setVelocity({0, 0, 1});
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{line(3, "enter", "Gate", "Shard"), line(3, "enter", "Shard", "Gate")}));
    // The new body also moves in that same step: 1 * 0.02 = 0.02 along z.
    EXPECT_TRUE(near(shard->transform().position(), {0, 0, 0.02f}, 1e-4f));
}

// A pair touches only when one side is a trigger and one side has a body, and never within one body.
TEST(TriggerRules, OnlyPairsWithATriggerAndABodyTouch) {
    // A small scene and whether anything in it may touch. All shapes are left at the origin with
    // their default sizes, so they overlap and only the pairing rules decide the result.
    struct Case {
        const char* name;
        std::function<void(World&)> build;
        bool touches;
    };
    // These short helpers are captured by reference in the table, which works because the cases
    // are run before the test function returns.
    auto object = [](World& w, const char* name, Object* parent = nullptr) { return w.createObject(name, parent); };
    auto box = [](Object* o, bool trigger) {
        auto* c = o->addComponent<BoxCollider>();
        c->isTrigger = trigger;
    };
    auto sphere = [](Object* o, bool trigger) {
        auto* c = o->addComponent<SphereCollider>();
        c->isTrigger = trigger;
    };
    auto body = [](Object* o, bool kinematic) {
        auto* b = o->addComponent<Rigidbody>();
        b->useGravity = false;
        b->isKinematic = kinematic;
    };
    const Case cases[] = {
        {"two static triggers",
         [&](World& w) {
             box(object(w, "X"), true);
             box(object(w, "Y"), true);
         },
         false},
        {"static trigger and static solid",
         [&](World& w) {
             box(object(w, "X"), true);
             sphere(object(w, "Y"), false);
         },
         false},
        {"body solid and static solid",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, false);
             sphere(x, false);
             box(object(w, "Y"), false);
         },
         false},
        {"trigger and solid of one body",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, false);
             sphere(x, false);
             box(x, true);
         },
         false},
        {"trigger on a child of the same body",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, false);
             sphere(x, false);
             // The child has no body of its own, so its collider counts as part of the parent's
             // body, and the two must not touch each other.
             box(object(w, "Child", x), true);
         },
         false},
        {"trigger under a disabled body",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, false);
             // A disabled body counts as none, which leaves a trigger and a solid without a body
             // between them.
             x->getComponent<Rigidbody>()->setEnabled(false);
             sphere(x, true);
             box(object(w, "Y"), false);
         },
         false},
        {"kinematic body trigger and static solid",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, true);
             sphere(x, true);
             box(object(w, "Y"), false);
         },
         true},
        {"body solid and static trigger",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, false);
             sphere(x, false);
             box(object(w, "Y"), true);
         },
         true},
        {"two bodies, one trigger",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, false);
             // A trigger and a solid, each on its own body, do touch, even though one of the
             // bodies is kinematic.
             sphere(x, true);
             Object* y = object(w, "Y");
             body(y, true);
             box(y, false);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        World world;
        c.build(world);
        // Probes are added to all objects after the scene is built, so no case can forget one and
        // pass merely because nobody was listening.
        for (Object* o : world.allObjects()) o->addComponent<Probe>()->log = &log;
        for (int i = 0; i < 3; ++i) world.step(0.02f);
        if (c.touches) {
            ASSERT_FALSE(log.empty());
            // X is created before Y in every touching case, so the first line must be X hearing of
            // Y.
            EXPECT_EQ(log.front(), line(1, "enter", "X", "Y"));
        } else {
            EXPECT_TRUE(log.empty()) << log.front();
        }
    }
}

// Whatever makes one side leave, the other side hears an exit in the next step and nothing after.
TEST(TriggerLeaving, SideThatLeavesEndsTheContactWithAnExit) {
    // One way of ending a contact between the first and second frame, and whether the gate is
    // still able to hear about it.
    struct Case {
        const char* name;
        std::function<void(World&, Object* gate, Object* runner)> leave;
        bool gateHearsExit;
    };
    // Each row takes away one thing a contact needs: an enabled collider, an active object, a
    // trigger or a body. A hidden gate is inactive, so it gets no exit itself, while the runner
    // still hears one.
    const Case cases[] = {
        {"gate collider disabled", [](World&, Object* g, Object*) { g->getComponent<Collider>()->setEnabled(false); },
         true},
        {"gate hidden", [](World&, Object* g, Object*) { g->setActive(false); }, false},
        {"gate turned solid", [](World&, Object* g, Object*) { g->getComponent<Collider>()->isTrigger = false; }, true},
        {"runner collider disabled", [](World&, Object*, Object* r) { r->getComponent<Collider>()->setEnabled(false); },
         true},
        {"runner body disabled", [](World&, Object*, Object* r) { r->getComponent<Rigidbody>()->setEnabled(false); },
         true},
        {"runner body destroyed",
         [](World& w, Object*, Object* r) { w.destroyImmediate(r->getComponent<Rigidbody>()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        World world;
        Object* g = world.createObject("Gate");
        auto* box = g->addComponent<BoxCollider>();
        box->isTrigger = true;
        Object* r = world.createObject("Runner");
        r->addComponent<Rigidbody>()->useGravity = false;
        r->addComponent<SphereCollider>();
        for (Object* o : {g, r}) o->addComponent<Probe>()->log = &log;

        // The first step sets up the contact, because both shapes lie at the origin. Whatever the
        // case does next is noticed in step 2, even when the body is destroyed at once, since the
        // runner's collider is still there.
        world.step(0.02f);
        c.leave(world, g, r);
        // Three more frames follow the one with the exit, so a repeated exit or a late stay would
        // show up in the log.
        for (int i = 0; i < 4; ++i) world.step(0.02f);

        std::vector<std::string> expected = {line(1, "enter", "Gate", "Runner"), line(1, "enter", "Runner", "Gate")};
        if (c.gateHearsExit) expected.push_back(line(2, "exit", "Gate", "Runner"));
        expected.push_back(line(2, "exit", "Runner", "Gate"));
        EXPECT_EQ(log, expected);
        EXPECT_EQ(world.system<PhysicsSystem>().contactCount(), 0u);
    }
}

// The gate is off in frames 2 and 3: the exit comes in 2 and nothing in 3. When it is back in
// frame 4 the runner has not moved, yet the contact starts with an entry and not with a stay.
TEST_F(TriggerTest, ReenabledColliderGetsAFreshEntry) {
    Object* g = gate("Gate", {0, 0, 0});
    runner({0, 0, 0});
    frames(1);
    g->getComponent<Collider>()->setEnabled(false);
    frames(2);
    g->getComponent<Collider>()->setEnabled(true);
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{
                       line(1, "enter", "Gate", "Runner"),
                       line(1, "enter", "Runner", "Gate"),
                       line(2, "exit", "Gate", "Runner"),
                       line(2, "exit", "Runner", "Gate"),
                       line(4, "enter", "Gate", "Runner"),
                       line(4, "enter", "Runner", "Gate"),
                   }));
}

// The gate is hidden before the first step, so there is no earlier contact. Being shown must work
// like arriving, with an entry for both sides in the next frame.
TEST_F(TriggerTest, HiddenObjectTakesNoPartUntilShown) {
    Object* g = gate("Gate", {0, 0, 0});
    g->setActive(false);
    runner({0, 0, 0});
    frames(3);
    EXPECT_TRUE(log.empty());
    g->setActive(true);
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{line(4, "enter", "Gate", "Runner"), line(4, "enter", "Runner", "Gate")}));
}

// A destroyed collider hears nothing more; the other side hears one exit while the destroyed one
// can still be named, or nothing at all if it never heard the entry.
TEST(TriggerDestroy, DestructionDuringContactEndsItSafely) {
    // A case acts either after the first frame or from inside the gate's own entry hook; the
    // function it does not use stays empty.
    struct Case {
        const char* name;
        std::function<void(World&, Object* gate, Object* runner)> afterFirstFrame;
        std::function<void(Probe&)> gateOnEntry;
        std::vector<std::string> expected;
    };
    const auto enterGate = line(1, "enter", "Gate", "Runner");
    const auto enterRunner = line(1, "enter", "Runner", "Gate");
    // The frame numbers tell the two kinds of destruction apart. destroy between frames takes
    // effect during the next one, so the exit carries frame 2, while destroyImmediate reports it
    // on the spot, still under frame 1. From inside the gate's entry, destroy lets the runner hear
    // the entry and then the exit, but destroyImmediate removes the gate before the runner was
    // told, so the runner hears neither.
    const Case cases[] = {
        {"destroyed between frames",
         [](World& w, Object* g, Object*) { w.destroy(g); },
         {},
         {enterGate, enterRunner, line(2, "exit", "Runner", "Gate")}},
        {"destroyed at once between frames",
         [](World& w, Object* g, Object*) { w.destroyImmediate(g); },
         {},
         {enterGate, enterRunner, line(1, "exit", "Runner", "Gate")}},
        {"collider component destroyed at once",
         [](World& w, Object* g, Object*) { w.destroyImmediate(g->getComponent<Collider>()); },
         {},
         {enterGate, enterRunner, line(1, "exit", "Runner", "Gate")}},
        {"destroyed from its own entry",
         {},
         [](Probe& p) { p.world().destroy(&p.object()); },
         {enterGate, enterRunner, line(1, "exit", "Runner", "Gate")}},
        {"destroyed at once from its own entry",
         {},
         [](Probe& p) { p.world().destroyImmediate(&p.object()); },
         {enterGate}},
        {"hidden and destroyed from its own entry",
         {},
         [](Probe& p) {
             p.object().setActive(false);
             p.world().destroy(&p.object());
         },
         {enterGate, enterRunner, line(1, "exit", "Runner", "Gate")}},
        {"runner destroyed at once from the gate's entry",
         {},
         [](Probe& p) { p.world().destroyImmediate(p.world().find("Runner")); },
         {enterGate, line(1, "exit", "Gate", "Runner")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        World world;
        Object* g = world.createObject("Gate");
        g->addComponent<BoxCollider>()->isTrigger = true;
        auto* gateProbe = g->addComponent<Probe>();
        gateProbe->log = &log;
        // The gate is created first and so is told first, which means its hook runs before the
        // runner has heard of the contact. An empty function tests false, and the hook is then
        // left unset.
        if (c.gateOnEntry) gateProbe->whenEntered = [&](Probe& p, Collider&) { c.gateOnEntry(p); };
        Object* r = world.createObject("Runner");
        r->addComponent<Rigidbody>()->useGravity = false;
        r->addComponent<SphereCollider>();
        r->addComponent<Probe>()->log = &log;

        world.step(0.02f);
        if (c.afterFirstFrame) c.afterFirstFrame(world, g, r);
        // Further frames show that nothing more arrives for a contact whose one side is gone.
        for (int i = 0; i < 3; ++i) world.step(0.02f);

        EXPECT_EQ(log, c.expected);
        // No contact may be left behind, not even one that ended halfway through being reported.
        EXPECT_EQ(world.system<PhysicsSystem>().contactCount(), 0u);
    }
}

TEST_F(TriggerTest, DestroyingCollidersFromACallbackLeavesTheRestOfTheDispatchSafe) {
    // All three gates lie on the runner and were created before it, so three contacts wait in the
    // same dispatch and G0's comes first.
    for (int i = 0; i < 3; ++i) gate("G" + std::to_string(i), {0, 0, 0});
    Object* r = runner({0, 0, 0});
    // The hook goes on the first probe before a second is added. It runs only once, because it
    // also removes G1 and G2, whose contacts have not been reported yet.
    r->getComponent<Probe>()->whenEntered = [](Probe& p, Collider&) {
        World& w = p.world();
        for (int i = 0; i < 3; ++i) w.destroyImmediate(w.find("G" + std::to_string(i)));
    };
    probe(r);  // a second receiver on the runner, still waiting for the entry of the destroyed G0
    frames(3);
    // Only G0's contact had reached the runner, so only G0's loss is reported, to both its receivers;
    // the second never hears the entry of a collider that no longer exists.
    EXPECT_EQ(log, (std::vector<std::string>{line(1, "enter", "G0", "Runner"), line(1, "enter", "Runner", "G0"),
                                             line(1, "exit", "Runner", "G0"), line(1, "exit", "Runner", "G0")}));
    // The contacts with G1 and G2 must vanish as well, although nobody was ever told of them.
    EXPECT_EQ(physics().contactCount(), 0u);
    // Only the runner's sphere is left.
    EXPECT_EQ(physics().colliderCount(), 1u);

    // The last collider goes too, and after one more step the system must not count it any longer.
    world.destroyImmediate(r);
    frames(1);
    EXPECT_EQ(physics().colliderCount(), 0u);
}

}  // namespace
