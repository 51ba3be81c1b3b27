// The sweep that finds candidate pairs against checking every pair, while bodies move and resting
// colliders change, come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "tests/support/TriggerProbe.h"

using namespace engine;
using Probe = test_support::TriggerProbe;

namespace {

using NamePair = std::pair<std::string, std::string>;

// The pairs whose entry or stay the probes heard in the last step, by their objects' names.
std::set<NamePair> pairsHeard(const std::vector<std::string>& log) {
    // A set collapses the two reports of one contact, one from each side, and any repeats from
    // several steps or receivers into a single entry.
    std::set<NamePair> seen;
    for (const std::string& l : log) {
        // A log line is cut at its first space, then the rest reads as hook, space, self, '<',
        // other. "stay s3<carpet" gives the names s3 and carpet.
        auto hook = l.substr(l.find(' ') + 1);
        // An exit names a pair that no longer touches, so counting it would add pairs the
        // exhaustive check does not expect.
        if (hook.rfind("exit", 0) == 0) continue;
        auto names = hook.substr(hook.find(' ') + 1);
        auto self = names.substr(0, names.find('<')), other = names.substr(names.find('<') + 1);
        // Sorting the two names makes "s3<carpet" and "carpet<s3" the same key. std::minmax
        // returns references here, and the insert copies the strings while self and other are
        // still alive.
        seen.insert(std::minmax(self, other));
    }
    return seen;
}

// The two overloads let one template walk both a list of plain pointers and a list of Refs.
Collider* raw(Collider* c) { return c; }
Collider* raw(const Ref<Collider>& c) { return c.get(); }

// The pairs that can touch, found by testing every pair of colliders.
template <class List>
std::set<NamePair> pairsOverlapping(const List& colliders) {
    // Pairs are keyed by object name, so the result only means something while every collider's
    // object has its own name.
    std::set<NamePair> expected;
    for (size_t i = 0; i < colliders.size(); ++i)
        for (size_t j = i + 1; j < colliders.size(); ++j) {
            Collider* a = raw(colliders[i]);
            Collider* b = raw(colliders[j]);
            // A Ref whose collider was destroyed yields null and is skipped, like a disabled
            // collider or one on a hidden object.
            if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
            if (!a->isTrigger && !b->isTrigger) continue;
            // Equal bodies rule out two colliders of one body, and also two colliders with no body
            // at all, since null equals null.
            if (a->attachedRigidbody() == b->attachedRigidbody()) continue;
            if (a->overlaps(*b)) expected.insert(std::minmax(a->object().name, b->object().name));
        }
    return expected;
}

// The sweep must find exactly the pairs that checking every pair finds, while bodies move, jump,
// and colliders come and go; long, rotated and equal-placed colliders included.
TEST(PhysicsBroadPhase, FindsTheSamePairsAsCheckingEveryPair) {
    std::vector<std::string> log;
    World world(11);
    Random& rng = world.random();
    std::vector<Collider*> colliders;
    // Gives an object one random shape of the asked kind (0 box, 1 sphere, otherwise capsule),
    // lists its collider for the exhaustive check and adds a probe that writes to the shared log.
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
            // The integer range leaves out its upper bound, so this yields 0, 1 or 2, the three
            // capsule axes.
            cap->direction = rng.range(0, 3);
            c = cap;
        }
        c->isTrigger = trigger;
        // Plain pointers are enough here because the test only switches colliders on and off and
        // destroys none.
        colliders.push_back(c);
        o->addComponent<Probe>()->log = &log;
    };
    for (int i = 0; i < 150; ++i) {
        Object* o = world.createObject("s" + std::to_string(i));
        // Objects 0, 10, 20 up to 140 sit at exactly z = 20, which gives the sweep fifteen equal
        // positions to order.
        float z = i % 10 == 0 ? 20.0f : rng.range(0.0f, 60.0f);  // some share the same place along z
        o->transform().setPosition({rng.range(-2.0f, 2.0f), rng.range(-1.0f, 1.0f), z});
        o->transform().setEulerAngles({rng.range(0.0f, 90.0f), rng.range(0.0f, 90.0f), 0});
        addShape(o, rng.range(0, 3), rng.range(0, 2) == 0);
    }
    Object* carpet = world.createObject("carpet");
    carpet->transform().setPosition({0, -0.5f, 30});
    auto* carpetBox = carpet->addComponent<BoxCollider>();
    // Centred at z = 30 with length 100, the carpet spans z from -20 to 80, so it lies beside
    // every starting position and must stay a candidate past many shorter colliders.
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
        // Bodies 3 and 7 are kinematic; the other six travel by their velocity.
        body->isKinematic = i % 4 == 3;
        // At 0.02 s a step, a forward speed of 5 to 40 moves a body 0.1 to 0.8 per step, so the
        // order along z keeps changing.
        body->setVelocity({rng.range(-2.0f, 2.0f), rng.range(-1.0f, 1.0f), rng.range(5.0f, 40.0f)});
        bodies.push_back(body);
        addShape(o, i % 3, i % 2 == 0);
    }

    for (int frame = 1; frame <= 120; ++frame) {
        // Body 3 is a kinematic one, so it moves only here, on frames 15, 30 and so on, and may
        // pass many colliders in one step.
        if (frame % 15 == 0) bodies[3]->movePosition({0, 0, rng.range(0.0f, 60.0f)});  // a kinematic jump
        // The same collider can be drawn twice in a frame and end as it began. The flips come
        // before the step so that the step has to take them in.
        for (int k = 0; k < 5; ++k) {
            Collider* c = colliders[static_cast<size_t>(rng.range(0, static_cast<int>(colliders.size())))];
            c->setEnabled(!c->enabled());
        }
        // One step reports each touching pair as an entry or a stay, so the log of that step alone
        // holds the full set. Older lines would bring back pairs that have since parted.
        log.clear();
        world.step(0.02f);

        // The exhaustive check runs on the positions after the step, so contacts must be found
        // after the bodies have moved.
        ASSERT_EQ(pairsHeard(log), pairsOverlapping(colliders)) << "frame " << frame;
    }
}

// Colliders without a body keep their bounds between steps; whatever changes them (their own
// transform, a parent's, their shape fields, their flags, gaining or losing a body), the next
// step must find exactly the pairs that checking every pair finds.
TEST(PhysicsBroadPhase, RestingCollidersAreFoundWhereTheirLatestChangePutThem) {
    std::vector<std::string> log;
    World world(23);
    Random& rng = world.random();
    // Some objects are destroyed during the run, so the list holds Refs. Slots are never removed,
    // which keeps the indices 0 to 89 on the first batch of resting colliders.
    std::vector<Ref<Collider>> colliders;
    std::vector<Object*> holders;
    auto someVec = [&](float lo, float hi) { return Vec3{rng.range(lo, hi), rng.range(lo, hi), rng.range(lo, hi)}; };
    // Adds a random shape without a body, under a parent or at the top level, and lists it with a
    // probe.
    auto addResting = [&](Object* parent) {
        // The list only grows, so its length gives each new object a name that was not used
        // before, even after others are destroyed.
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
        // About two in three are triggers, so solid pairs, which must be left out, occur too.
        c->isTrigger = rng.range(0, 3) != 0;
        o->addComponent<Probe>()->log = &log;
        colliders.emplace_back(c);
    };
    for (int i = 0; i < 4; ++i) {
        holders.push_back(world.createObject("h" + std::to_string(i)));
        holders.back()->transform().setPosition({0, 0, 10.0f * static_cast<float>(i)});
    }
    // Every third object becomes a child, and the holders take turns: i = 0, 3, 6, 9 go to h0, h3,
    // h2, h1. Their world positions then depend on a parent that can move.
    for (int i = 0; i < 90; ++i) addResting(i % 3 == 0 ? holders[static_cast<size_t>(i % 4)] : nullptr);
    // The moving bodies take slots 90 to 92, behind the ninety resting colliders, so the random
    // changes below never pick them.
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
    // Each entry is one way to alter a resting collider. The lambdas capture nothing, so they
    // convert to plain function pointers and get all they need as arguments.
    const std::vector<Change> changes = {
        [](Collider& c, Random& r, auto&) {
            c.transform().setPosition({r.range(-2.0f, 2.0f), 0, r.range(0.0f, 40.0f)});
        },
        [](Collider& c, Random& r, auto&) {
            c.transform().setEulerAngles({0, r.range(0.0f, 90.0f), 0});
        },
        [](Collider& c, Random& r, auto&) { c.transform().setLocalScale(Vec3::one() * r.range(0.5f, 2.0f)); },
        [](Collider& c, Random& r, auto&) {
            // The centre is assigned as a field, without a setter call, so kept bounds must still
            // be noticed as out of date. The same goes for the shape fields and the trigger flag
            // below.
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
            // One time in three the object goes to the top level, otherwise under a random holder;
            // both values of the second argument get tried.
            c.object().setParent(r.range(0, 3) == 0 ? nullptr : h[static_cast<size_t>(r.range(0, 4))],
                                 r.range(0, 2) == 0);
        },
        [](Collider& c, Random& r, const std::vector<Object*>& h) {
            // Moving a holder moves all its children while none of their own local values change.
            h[static_cast<size_t>(r.range(0, 4))]->transform().translate({0, 0, r.range(-3.0f, 3.0f)});
            (void)c;
        },
        [](Collider& c, Random&, auto&) {  // gains a body for a while, or loses it
            // The first time a body is added, without gravity so that it stays put; later picks
            // switch that body off and on, which turns the collider back into a resting one and
            // again into a moving one.
            if (auto* body = c.object().getComponent<Rigidbody>())
                body->setEnabled(!body->enabled());
            else
                c.object().addComponent<Rigidbody>()->useGravity = false;
        },
    };

    for (int frame = 1; frame <= 150; ++frame) {
        for (int k = 0; k < 6; ++k) {
            // Only the first ninety slots are drawn, and a slot whose collider is gone is passed
            // over.
            Collider* c = colliders[static_cast<size_t>(rng.range(0, 90))].get();
            if (c) changes[static_cast<size_t>(rng.range(0, static_cast<int>(changes.size())))](*c, rng, holders);
        }
        // Frames 40, 80 and 120 each add seventy colliders at once. They land behind slot 92 and
        // are never changed afterwards.
        if (frame % 40 == 0)
            for (int i = 0; i < 70; ++i) addResting(nullptr);  // a batch of arrivals
        if (frame % 25 == 0) world.destroy(&colliders[static_cast<size_t>(rng.range(0, 90))]->object());
        log.clear();
        world.step(0.02f);

        ASSERT_EQ(pairsHeard(log), pairsOverlapping(colliders)) << "frame " << frame;
    }
}

}  // namespace
