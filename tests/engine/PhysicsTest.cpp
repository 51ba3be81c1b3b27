// Bodies, overlap shapes and trigger contacts: what game code sees through its trigger hooks when
// the bride runs through items, gates and walls, and what happens when those vanish mid-contact.
#include "engine/Physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/PlainContext.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Writes "<frame> <hook> <own object><<other collider's object>" for every trigger hook.
class Probe : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::function<void(Probe&, Collider&)> whenEntered;

    void onTriggerEnter(Collider& other) override {
        record("enter", other);
        if (whenEntered) whenEntered(*this, other);
    }
    void onTriggerStay(Collider& other) override { record("stay", other); }
    void onTriggerExit(Collider& other) override { record("exit", other); }

private:
    void record(const char* hook, Collider& other) {
        log->push_back(std::to_string(world().time().frameCount()) + " " + hook + " " + object().name + "<" +
                       other.object().name);
    }
};

std::string line(int frame, const char* hook, const std::string& self, const std::string& other) {
    return std::to_string(frame) + " " + hook + " " + self + "<" + other;
}

void expectNear(const Vec3& actual, const Vec3& expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// A world with a few helpers to put probed objects, gates and a runner on the track.
class TriggerTest : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the world, so probes may write while objects die
    World world;

    Probe* probe(Object* o) {
        auto* p = o->addComponent<Probe>();
        p->log = &log;
        return p;
    }
    Object* make(const std::string& name, const Vec3& at, Object* parent = nullptr) {
        Object* o = world.createObject(name, parent);
        o->transform().setPosition(at);
        probe(o);
        return o;
    }
    Object* gate(const std::string& name, const Vec3& at, const Vec3& size = {2, 2, 1}) {
        Object* o = make(name, at);
        auto* box = o->addComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = true;
        return o;
    }
    Object* runner(const Vec3& at, const Vec3& velocity = {}) {
        Object* o = make("Runner", at);
        auto* body = o->addComponent<Rigidbody>();
        body->useGravity = false;
        body->setVelocity(velocity);
        o->addComponent<SphereCollider>()->radius = 0.5f;
        return o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.02f);
    }
    PhysicsSystem& physics() { return world.system<PhysicsSystem>(); }
};

TEST_F(TriggerTest, BodyPassingThroughGateGetsEntryStaysAndExitOnBothSides) {
    gate("Gate", {0, 0, 3.1f});     // spans z 2.6..3.6
    runner({0, 0, 0}, {0, 0, 10});  // 0.2 per step: overlapping in steps 11..20
    frames(30);

    std::vector<std::string> expected;
    for (int f = 11; f <= 21; ++f) {
        const char* hook = f == 11 ? "enter" : (f == 21 ? "exit" : "stay");
        expected.push_back(line(f, hook, "Gate", "Runner"));
        expected.push_back(line(f, hook, "Runner", "Gate"));
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(physics().contactCount(), 0u);
}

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
    world.step(3.0f / 64);
    world.step(3.0f / 64);
    std::vector<std::string> runnerSide;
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
    expectNear(shard->transform().position(), {0, 0, 0.02f});
}

// A pair touches only when one side is a trigger and one side has a body, and never within one body.
TEST(TriggerRules, OnlyPairsWithATriggerAndABodyTouch) {
    struct Case {
        const char* name;
        std::function<void(World&)> build;
        bool touches;
    };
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
             box(object(w, "Child", x), true);
         },
         false},
        {"trigger under a disabled body",
         [&](World& w) {
             Object* x = object(w, "X");
             body(x, false);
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
        for (Object* o : world.allObjects()) o->addComponent<Probe>()->log = &log;
        for (int i = 0; i < 3; ++i) world.step(0.02f);
        if (c.touches) {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.front(), line(1, "enter", "X", "Y"));
        } else {
            EXPECT_TRUE(log.empty()) << log.front();
        }
    }
}

// Whatever makes one side leave, the other side hears an exit in the next step and nothing after.
TEST(TriggerLeaving, SideThatLeavesEndsTheContactWithAnExit) {
    struct Case {
        const char* name;
        std::function<void(World&, Object* gate, Object* runner)> leave;
        bool gateHearsExit;
    };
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

        world.step(0.02f);
        c.leave(world, g, r);
        for (int i = 0; i < 4; ++i) world.step(0.02f);

        std::vector<std::string> expected = {line(1, "enter", "Gate", "Runner"), line(1, "enter", "Runner", "Gate")};
        if (c.gateHearsExit) expected.push_back(line(2, "exit", "Gate", "Runner"));
        expected.push_back(line(2, "exit", "Runner", "Gate"));
        EXPECT_EQ(log, expected);
        EXPECT_EQ(world.system<PhysicsSystem>().contactCount(), 0u);
    }
}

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
    struct Case {
        const char* name;
        std::function<void(World&, Object* gate, Object* runner)> afterFirstFrame;
        std::function<void(Probe&)> gateOnEntry;
        std::vector<std::string> expected;
    };
    const auto enterGate = line(1, "enter", "Gate", "Runner");
    const auto enterRunner = line(1, "enter", "Runner", "Gate");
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
        if (c.gateOnEntry) gateProbe->whenEntered = [&](Probe& p, Collider&) { c.gateOnEntry(p); };
        Object* r = world.createObject("Runner");
        r->addComponent<Rigidbody>()->useGravity = false;
        r->addComponent<SphereCollider>();
        r->addComponent<Probe>()->log = &log;

        world.step(0.02f);
        if (c.afterFirstFrame) c.afterFirstFrame(world, g, r);
        for (int i = 0; i < 3; ++i) world.step(0.02f);

        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(world.system<PhysicsSystem>().contactCount(), 0u);
    }
}

TEST_F(TriggerTest, DestroyingCollidersFromACallbackLeavesTheRestOfTheDispatchSafe) {
    for (int i = 0; i < 3; ++i) gate("G" + std::to_string(i), {0, 0, 0});
    Object* r = runner({0, 0, 0});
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
    EXPECT_EQ(physics().contactCount(), 0u);
    EXPECT_EQ(physics().colliderCount(), 1u);

    world.destroyImmediate(r);
    frames(1);
    EXPECT_EQ(physics().colliderCount(), 0u);
}

// The sweep must find exactly the pairs that checking every pair finds, while bodies move, jump,
// and colliders come and go; long, rotated and equal-placed colliders included.
TEST(PhysicsBroadPhase, FindsTheSamePairsAsCheckingEveryPair) {
    std::vector<std::string> log;
    World world(11);
    Random& rng = world.random();
    std::vector<Collider*> colliders;
    auto addShape = [&](Object* o, int kind, bool trigger) {
        Collider* c = nullptr;
        if (kind == 0) {
            auto* b = o->addComponent<BoxCollider>();
            b->size = {rng.range(0.2f, 1.5f), rng.range(0.2f, 1.5f), rng.range(0.2f, 1.5f)};
            c = b;
        } else if (kind == 1) {
            c = o->addComponent<SphereCollider>();
            static_cast<SphereCollider*>(c)->radius = rng.range(0.1f, 0.8f);
        } else {
            auto* cap = o->addComponent<CapsuleCollider>();
            cap->radius = rng.range(0.1f, 0.5f);
            cap->height = rng.range(0.5f, 3.0f);
            cap->direction = rng.range(0, 3);
            c = cap;
        }
        c->isTrigger = trigger;
        colliders.push_back(c);
        o->addComponent<Probe>()->log = &log;
    };
    for (int i = 0; i < 150; ++i) {
        Object* o = world.createObject("s" + std::to_string(i));
        float z = i % 10 == 0 ? 20.0f : rng.range(0.0f, 60.0f);  // some share the same place along z
        o->transform().setPosition({rng.range(-2.0f, 2.0f), rng.range(-1.0f, 1.0f), z});
        o->transform().setEulerAngles({rng.range(0.0f, 90.0f), rng.range(0.0f, 90.0f), 0});
        addShape(o, rng.range(0, 3), rng.range(0, 2) == 0);
    }
    Object* carpet = world.createObject("carpet");
    carpet->transform().setPosition({0, -0.5f, 30});
    auto* carpetBox = carpet->addComponent<BoxCollider>();
    carpetBox->size = {1, 1, 100};
    carpetBox->isTrigger = true;
    colliders.push_back(carpetBox);
    carpet->addComponent<Probe>()->log = &log;

    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 8; ++i) {
        Object* o = world.createObject("b" + std::to_string(i));
        o->transform().setPosition({rng.range(-2.0f, 2.0f), rng.range(-1.0f, 1.0f), rng.range(0.0f, 10.0f)});
        auto* body = o->addComponent<Rigidbody>();
        body->useGravity = false;
        body->isKinematic = i % 4 == 3;
        body->setVelocity({rng.range(-2.0f, 2.0f), rng.range(-1.0f, 1.0f), rng.range(5.0f, 40.0f)});
        bodies.push_back(body);
        addShape(o, i % 3, i % 2 == 0);
    }

    for (int frame = 1; frame <= 120; ++frame) {
        if (frame % 15 == 0) bodies[3]->movePosition({0, 0, rng.range(0.0f, 60.0f)});  // a kinematic jump
        for (int k = 0; k < 5; ++k) {
            Collider* c = colliders[static_cast<size_t>(rng.range(0, static_cast<int>(colliders.size())))];
            c->setEnabled(!c->enabled());
        }
        log.clear();
        world.step(0.02f);

        std::set<std::pair<std::string, std::string>> seen, expected;
        for (const std::string& l : log) {
            auto hook = l.substr(l.find(' ') + 1);
            if (hook.rfind("exit", 0) == 0) continue;
            auto names = hook.substr(hook.find(' ') + 1);
            auto self = names.substr(0, names.find('<')), other = names.substr(names.find('<') + 1);
            seen.insert(std::minmax(self, other));
        }
        for (size_t i = 0; i < colliders.size(); ++i)
            for (size_t j = i + 1; j < colliders.size(); ++j) {
                Collider* a = colliders[i];
                Collider* b = colliders[j];
                if (!a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
                if (!a->isTrigger && !b->isTrigger) continue;
                if (a->attachedRigidbody() == b->attachedRigidbody()) continue;
                if (a->overlaps(*b)) expected.insert(std::minmax(a->object().name, b->object().name));
            }
        ASSERT_EQ(seen, expected) << "frame " << frame;
    }
}

// Colliders without a body keep their bounds between steps; whatever changes them (their own
// transform, a parent's, their shape fields, their flags, gaining or losing a body), the next
// step must find exactly the pairs that checking every pair finds.
TEST(PhysicsBroadPhase, RestingCollidersAreFoundWhereTheirLatestChangePutThem) {
    std::vector<std::string> log;
    World world(23);
    Random& rng = world.random();
    std::vector<Ref<Collider>> colliders;
    std::vector<Object*> holders;
    auto someVec = [&](float lo, float hi) { return Vec3{rng.range(lo, hi), rng.range(lo, hi), rng.range(lo, hi)}; };
    auto addResting = [&](Object* parent) {
        Object* o = world.createObject("r" + std::to_string(colliders.size()), parent);
        o->transform().setLocalPosition({rng.range(-2.0f, 2.0f), rng.range(-1.0f, 1.0f), rng.range(0.0f, 40.0f)});
        Collider* c = nullptr;
        switch (rng.range(0, 3)) {
            case 0: {
                auto* b = o->addComponent<BoxCollider>();
                // Every tenth is long along the track, like a floor or a zone.
                b->size = colliders.size() % 10 == 0 ? Vec3{1, 1, 12} : someVec(0.2f, 1.2f);
                c = b;
                break;
            }
            case 1:
                c = o->addComponent<SphereCollider>();
                static_cast<SphereCollider*>(c)->radius = rng.range(0.1f, 0.6f);
                break;
            default: {
                auto* cap = o->addComponent<CapsuleCollider>();
                cap->radius = rng.range(0.1f, 0.4f);
                cap->height = rng.range(0.5f, 2.0f);
                c = cap;
            }
        }
        c->isTrigger = rng.range(0, 3) != 0;
        o->addComponent<Probe>()->log = &log;
        colliders.emplace_back(c);
    };
    for (int i = 0; i < 4; ++i) {
        holders.push_back(world.createObject("h" + std::to_string(i)));
        holders.back()->transform().setPosition({0, 0, 10.0f * static_cast<float>(i)});
    }
    for (int i = 0; i < 90; ++i) addResting(i % 3 == 0 ? holders[static_cast<size_t>(i % 4)] : nullptr);
    for (int i = 0; i < 3; ++i) {
        Object* o = world.createObject("b" + std::to_string(i));
        o->transform().setPosition({0, 0, static_cast<float>(i) * 5.0f});
        auto* body = o->addComponent<Rigidbody>();
        body->useGravity = false;
        body->setVelocity({rng.range(-1.0f, 1.0f), 0, rng.range(5.0f, 20.0f)});
        o->addComponent<CapsuleCollider>()->isTrigger = i == 0;
        o->addComponent<Probe>()->log = &log;
        colliders.emplace_back(o->getComponent<Collider>());
    }

    using Change = void (*)(Collider&, Random&, const std::vector<Object*>&);
    const std::vector<Change> changes = {
        [](Collider& c, Random& r, auto&) {
            c.transform().setPosition({r.range(-2.0f, 2.0f), 0, r.range(0.0f, 40.0f)});
        },
        [](Collider& c, Random& r, auto&) {
            c.transform().setEulerAngles({0, r.range(0.0f, 90.0f), 0});
        },
        [](Collider& c, Random& r, auto&) { c.transform().setLocalScale(Vec3::one() * r.range(0.5f, 2.0f)); },
        [](Collider& c, Random& r, auto&) {
            c.center = {0, r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f)};
        },
        [](Collider& c, Random& r, auto&) {
            if (auto* b = dynamic_cast<BoxCollider*>(&c)) b->size = {1, 1, r.range(0.2f, 9.0f)};
            if (auto* s = dynamic_cast<SphereCollider*>(&c)) s->radius = r.range(0.1f, 1.0f);
            if (auto* k = dynamic_cast<CapsuleCollider*>(&c)) k->direction = r.range(0, 3);
        },
        [](Collider& c, Random&, auto&) { c.isTrigger = !c.isTrigger; },
        [](Collider& c, Random&, auto&) { c.setEnabled(!c.enabled()); },
        [](Collider& c, Random&, auto&) { c.object().setActive(!c.object().activeSelf()); },
        [](Collider& c, Random& r, const std::vector<Object*>& h) {
            c.object().setParent(r.range(0, 3) == 0 ? nullptr : h[static_cast<size_t>(r.range(0, 4))],
                                 r.range(0, 2) == 0);
        },
        [](Collider& c, Random& r, const std::vector<Object*>& h) {
            h[static_cast<size_t>(r.range(0, 4))]->transform().translate({0, 0, r.range(-3.0f, 3.0f)});
            (void)c;
        },
        [](Collider& c, Random&, auto&) {  // gains a body for a while, or loses it
            if (auto* body = c.object().getComponent<Rigidbody>())
                body->setEnabled(!body->enabled());
            else
                c.object().addComponent<Rigidbody>()->useGravity = false;
        },
    };

    for (int frame = 1; frame <= 150; ++frame) {
        for (int k = 0; k < 6; ++k) {
            Collider* c = colliders[static_cast<size_t>(rng.range(0, 90))].get();
            if (c) changes[static_cast<size_t>(rng.range(0, static_cast<int>(changes.size())))](*c, rng, holders);
        }
        if (frame % 40 == 0)
            for (int i = 0; i < 70; ++i) addResting(nullptr);  // a batch of arrivals
        if (frame % 25 == 0) world.destroy(&colliders[static_cast<size_t>(rng.range(0, 90))]->object());
        log.clear();
        world.step(0.02f);

        std::set<std::pair<std::string, std::string>> seen, expected;
        for (const std::string& l : log) {
            auto hook = l.substr(l.find(' ') + 1);
            if (hook.rfind("exit", 0) == 0) continue;
            auto names = hook.substr(hook.find(' ') + 1);
            seen.insert(std::minmax(names.substr(0, names.find('<')), names.substr(names.find('<') + 1)));
        }
        for (size_t i = 0; i < colliders.size(); ++i)
            for (size_t j = i + 1; j < colliders.size(); ++j) {
                Collider* a = colliders[i].get();
                Collider* b = colliders[j].get();
                if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
                if (!a->isTrigger && !b->isTrigger) continue;
                if (a->attachedRigidbody() == b->attachedRigidbody()) continue;
                if (a->overlaps(*b)) expected.insert(std::minmax(a->object().name, b->object().name));
            }
        ASSERT_EQ(seen, expected) << "frame " << frame;
    }
}

TEST(PhysicsBody, GravityIntegratesVelocityThenPosition) {
    World world;
    Object* o = world.createObject("Falling");
    o->transform().setPosition({0, 10, 0});
    auto* body = o->addComponent<Rigidbody>();
    for (int i = 0; i < 5; ++i) world.step(0.02f);
    // Velocity first, then position: after n steps y = y0 - g dt^2 n(n+1)/2.
    expectNear(body->velocity(), {0, -9.81f * 0.1f, 0});
    expectNear(o->transform().position(), {0, 10 - 9.81f * 0.0004f * 15, 0});

    world.system<PhysicsSystem>().gravity = {0, 0, 5};
    body->setVelocity({});
    world.step(0.02f);
    expectNear(body->velocity(), {0, 0, 0.1f});
}

TEST(PhysicsBody, KinematicFlagAndConstraintsDecideWhatMoves) {
    struct Case {
        const char* name;
        bool kinematic;
        bool gravity;
        RigidbodyConstraints constraints;
        Vec3 velocity, angularVelocity;
        Vec3 position, finalVelocity;
        float yawDegrees;
    };
    using RC = RigidbodyConstraints;
    const Case cases[] = {
        {"free", false, false, RC::None, {1, 2, 3}, {0, 90, 0}, {0.2f, 0.4f, 0.6f}, {1, 2, 3}, 18},
        {"kinematic ignores velocity and gravity", true, true, RC::None, {1, 2, 3}, {0, 90, 0}, {}, {1, 2, 3}, 0},
        {"runner: position y frozen under gravity",
         false,
         true,
         RC::FreezePositionY,
         {1, 2, 3},
         {},
         {0.2f, 0, 0.6f},
         {1, 0, 3},
         0},
        {"position y and rotation z frozen",
         false,
         true,
         RC::FreezePositionY | RC::FreezeRotationZ,
         {0, 0, 1},
         {0, 0, 90},
         {0, 0, 0.2f},
         {0, 0, 1},
         0},
        {"rotation x frozen leaves yaw", false, false, RC::FreezeRotationX, {}, {45, 90, 0}, {}, {}, 18},
        {"everything frozen", false, true, RC::FreezeAll, {1, 2, 3}, {0, 90, 0}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Object* o = world.createObject("Body");
        auto* body = o->addComponent<Rigidbody>();
        body->isKinematic = c.kinematic;
        body->useGravity = c.gravity;
        body->constraints = c.constraints;
        body->angularDrag = 0;
        body->setVelocity(c.velocity);
        body->setAngularVelocity(c.angularVelocity);
        for (int i = 0; i < 10; ++i) world.step(0.02f);
        expectNear(o->transform().position(), c.position);
        expectNear(body->velocity(), c.finalVelocity);
        Quat expectedRotation = Quat::euler({0, c.yawDegrees, 0});
        EXPECT_LT(angleBetween(o->transform().rotation(), expectedRotation), 0.01f);
    }
}

TEST(PhysicsBody, ReleasedShardFallsAndClearedConstraintsLetHerDrop) {
    World world;
    Object* shard = world.createObject("Shard");
    auto* shardBody = shard->addComponent<Rigidbody>();
    shardBody->isKinematic = true;
    Object* bride = world.createObject("Bride");
    auto* brideBody = bride->addComponent<Rigidbody>();
    brideBody->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    world.step(0.02f);
    EXPECT_EQ(shard->transform().position().y, 0.0f);
    EXPECT_EQ(bride->transform().position().y, 0.0f);

    shardBody->isKinematic = false;
    brideBody->constraints = RigidbodyConstraints::None;
    world.step(0.02f);
    EXPECT_LT(shard->transform().position().y, 0.0f);
    EXPECT_LT(bride->transform().position().y, 0.0f);
}

TEST(PhysicsBody, ForceModesScaleByMassAndTimeAsNamed) {
    struct Case {
        ForceMode mode;
        float afterOneStep;  // velocity x after a push of 10 on a body of mass 2 and one 0.02 s step
    };
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        World world;
        Object* o = world.createObject("Body");
        auto* body = o->addComponent<Rigidbody>();
        body->useGravity = false;
        body->mass = 2;
        body->addForce({10, 0, 0}, c.mode);
        world.step(0.02f);
        EXPECT_NEAR(body->velocity().x, c.afterOneStep, 1e-5f);
        world.step(0.02f);
        EXPECT_NEAR(body->velocity().x, c.afterOneStep, 1e-5f) << "a push lasts one step";

        body->isKinematic = true;
        body->addForce({10, 0, 0}, c.mode);
        world.step(0.02f);
        EXPECT_NEAR(body->velocity().x, c.afterOneStep, 1e-5f) << "kinematic bodies take no pushes";
    }
}

TEST(PhysicsBody, MovePositionLandsInTheNextStep) {
    World world;
    Object* o = world.createObject("Body");
    auto* body = o->addComponent<Rigidbody>();
    body->useGravity = false;
    body->setVelocity({0, 0, 10});
    body->movePosition({3, 0, 0});
    EXPECT_EQ(o->transform().position(), Vec3{});
    world.step(0.02f);
    expectNear(o->transform().position(), {3, 0, 0});
    world.step(0.02f);
    expectNear(o->transform().position(), {3, 0, 0.2f});
}

// Overlap of two shapes placed in the world, checked both ways round.
TEST(PhysicsShapes, OverlapTable) {
    struct Shape {
        char kind;  // 'b' box (dims = size), 's' sphere (dims.x = radius), 'c' capsule (radius, height, direction)
        Vec3 dims;
        Vec3 position;
        Vec3 euler{};
        Vec3 parentScale = Vec3::one();
        Vec3 center{};
    };
    struct Case {
        const char* name;
        Shape a, b;
        bool overlap;
    };
    const Vec3 cube{1, 1, 1};
    const Case cases[] = {
        {"sphere touching box face", {'s', {0.5f, 0, 0}, {0, 0, 0}}, {'b', cube, {1, 0, 0}}, true},
        {"sphere short of box face", {'s', {0.5f, 0, 0}, {-0.02f, 0, 0}}, {'b', cube, {1, 0, 0}}, false},
        {"sphere beside box corner, bounds overlap", {'s', {0.5f, 0, 0}, {0.9f, 0.9f, 0}}, {'b', cube, {}}, false},
        {"sphere reaching rotated box corner", {'s', {0.5f, 0, 0}, {1.15f, 0, 0}}, {'b', cube, {}, {0, 45, 0}}, true},
        {"sphere short of rotated box corner", {'s', {0.5f, 0, 0}, {1.25f, 0, 0}}, {'b', cube, {}, {0, 45, 0}}, false},
        {"box offset by its centre",
         {'s', {0.5f, 0, 0}, {0, 0, 2.6f}},
         {'b', cube, {}, {}, Vec3::one(), {0, 0, 2}},
         true},
        {"spheres touching", {'s', {0.5f, 0, 0}, {}}, {'s', {0.25f, 0, 0}, {0.75f, 0, 0}}, true},
        {"capsule turned onto x reaches along x",
         {'c', {0.25f, 2, 1}, {}, {0, 0, 90}},
         {'s', {0.25f, 0, 0}, {1.2f, 0, 0}},
         true},
        {"capsule turned onto x ends before",
         {'c', {0.25f, 2, 1}, {}, {0, 0, 90}},
         {'s', {0.25f, 0, 0}, {1.4f, 0, 0}},
         false},
        {"capsule turned onto x no longer reaches up",
         {'c', {0.25f, 2, 1}, {}, {0, 0, 90}},
         {'s', {0.25f, 0, 0}, {0, 0.6f, 0}},
         false},
        {"capsule along z by direction", {'c', {0.25f, 2, 2}, {}}, {'s', {0.25f, 0, 0}, {0, 0, 1.2f}}, true},
        {"capsule under box", {'c', {0.25f, 2, 0}, {}}, {'b', {0.5f, 0.5f, 0.5f}, {0, 0.45f, 0}}, true},
        {"capsule below box", {'c', {0.25f, 2, 0}, {}}, {'b', {0.5f, 0.5f, 0.5f}, {0, 0.6f, 0}}, false},
        {"capsule under the edge of a tilted box",
         {'c', {0.25f, 2, 0}, {}},
         {'b', cube, {0, 0.9f, 0}, {45, 0, 0}},
         true},
        {"capsule cap against box corner", {'c', {0.25f, 2, 0}, {}}, {'b', cube, {1.4f, 0.6f, 0}}, true},
        {"capsule cap clear of box corner, bounds overlap",
         {'c', {0.25f, 2, 0}, {}},
         {'b', cube, {1.45f, 0.7f, 0}},
         false},
        {"capsules crossing", {'c', {0.25f, 2, 0}, {}}, {'c', {0.25f, 2, 2}, {0, 0.45f, 0}}, true},
        {"capsules crossing apart", {'c', {0.25f, 2, 0}, {}}, {'c', {0.25f, 2, 2}, {0, 0.55f, 0}}, false},
        {"box corner into box face", {'b', cube, {}}, {'b', cube, {1.2f, 0, 0}, {0, 0, 45}}, true},
        {"box corner short of box face", {'b', cube, {}}, {'b', cube, {1.25f, 0, 0}, {0, 0, 45}}, false},
        // Crossed edges: no face axis separates these, only the axis across both edges.
        {"box edges crossing apart", {'b', cube, {}, {0, 0, 45}}, {'b', cube, {0, 1.5f, 0}, {45, 0, 0}}, false},
        {"box edges crossing", {'b', cube, {}, {0, 0, 45}}, {'b', cube, {0, 1.4f, 0}, {45, 0, 0}}, true},
        {"box grown by its parent", {'s', {0.5f, 0, 0}, {1.4f, 0, 0}}, {'b', cube, {}, {}, {2, 2, 2}}, true},
        {"sphere grown by its parent's largest axis",
         {'s', {0.5f, 0, 0}, {}, {}, {1, 3, 1}},
         {'b', cube, {1.9f, 0, 0}},
         true},
        {"capsule stretched by its parent",
         {'c', {0.25f, 2, 1}, {}, {}, {1, 2, 1}},
         {'s', {0.25f, 0, 0}, {0, 2.2f, 0}},
         true},
    };
    World world;
    auto build = [&](const Shape& s) -> Collider* {
        Object* parent = world.createObject("Parent");
        parent->transform().setLocalScale(s.parentScale);
        Object* o = world.createObject("Shape", parent);
        o->transform().setPosition(s.position);
        o->transform().setEulerAngles(s.euler);
        Collider* c = nullptr;
        if (s.kind == 'b') {
            auto* box = o->addComponent<BoxCollider>();
            box->size = s.dims;
            c = box;
        } else if (s.kind == 's') {
            auto* sphere = o->addComponent<SphereCollider>();
            sphere->radius = s.dims.x;
            c = sphere;
        } else {
            auto* capsule = o->addComponent<CapsuleCollider>();
            capsule->radius = s.dims.x;
            capsule->height = s.dims.y;
            capsule->direction = static_cast<int>(s.dims.z);
            c = capsule;
        }
        c->center = s.center;
        return c;
    };
    for (const Case& c : cases) {
        Collider* a = build(c.a);
        Collider* b = build(c.b);
        EXPECT_EQ(a->overlaps(*b), c.overlap) << c.name;
        EXPECT_EQ(b->overlaps(*a), c.overlap) << c.name << " (reversed)";
    }
}

class RecordingContext : public PlainContext {
public:
    std::vector<std::string> errors;
    void error(const std::string& reason) override { errors.push_back(fieldPathText() + ": " + reason); }
};

TEST(PhysicsReflect, ConstraintsReadFromNamesOrMask) {
    using RC = RigidbodyConstraints;
    struct Case {
        Json json;
        RC expected;
        bool error;
    };
    const Case cases[] = {
        {Json::array({"FreezePositionY", "FreezeRotation"}), RC::FreezePositionY | RC::FreezeRotation, false},
        {"FreezeAll", RC::FreezeAll, false},
        {Json::array(), RC::None, false},
        {4 | 64, RC::FreezePositionY | RC::FreezeRotationZ, false},
        {Json::array({"FreezePositionY", "FreezeSideways"}), RC::FreezePositionX, true},
        {1, RC::FreezePositionX, true},
        {true, RC::FreezePositionX, true},
    };
    for (const Case& c : cases) {
        RecordingContext ctx;
        RC value = RC::FreezePositionX;
        Codec<RC>::read(c.json, value, ctx);
        EXPECT_EQ(value, c.expected) << c.json.dump();
        EXPECT_EQ(ctx.errors.empty(), !c.error) << c.json.dump();
    }
    RecordingContext ctx;
    EXPECT_EQ(Codec<RC>::write(RC::FreezePositionY | RC::FreezeRotation, ctx),
              Json::array({"FreezeRotation", "FreezePositionY"}));
    EXPECT_EQ(Codec<RC>::write(RC::FreezeAll, ctx), Json::array({"FreezeAll"}));
}

TEST(PhysicsReflect, RegisteredTypesReadTheirDesignerFields) {
    TypeRegistry types;
    registerPhysicsTypes(types);
    RecordingContext ctx;
    std::vector<std::unique_ptr<Component>> made;
    auto read = [&](const char* type, const char* json) -> Component* {
        made.push_back(types.create(type));
        if (!made.back()) return nullptr;
        readFields(*made.back(), Json::parse(json), ctx);
        return made.back().get();
    };
    auto* body = dynamic_cast<Rigidbody*>(read("Rigidbody",
                                               R"({"mass": 55, "drag": 0.5, "useGravity": false, "isKinematic": true,
                                                   "constraints": ["FreezePositionY", "FreezeRotation"]})"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass, 55);
    EXPECT_EQ(body->drag, 0.5f);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);

    auto* capsule = dynamic_cast<CapsuleCollider*>(
        read("CapsuleCollider", R"({"isTrigger": true, "center": [0, 0.8, 0], "radius": 0.3, "height": 1.0,
                                    "direction": 2})"));
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_EQ(capsule->center, (Vec3{0, 0.8f, 0}));
    EXPECT_EQ(capsule->radius, 0.3f);
    EXPECT_EQ(capsule->height, 1.0f);
    EXPECT_EQ(capsule->direction, 2);

    auto* box = dynamic_cast<BoxCollider*>(read("BoxCollider", R"({"size": [0.8, 1.0, 0.4]})"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, (Vec3{0.8f, 1.0f, 0.4f}));
    auto* sphere = dynamic_cast<SphereCollider*>(read("SphereCollider", R"({"radius": 2})"));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->radius, 2.0f);
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();

    read("CapsuleCollider", R"({"direction": 3})");
    EXPECT_EQ(ctx.errors.size(), 1u);
}

}  // namespace
