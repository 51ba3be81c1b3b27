// The frame loop keeps, for each per-frame hook, the components that may take part in it, and the
// world keeps the components of each type asked for. Both must give exactly what walking every
// object would: the same components, in creation order for hooks and hierarchy order for look-ups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/World.h"

using namespace engine;

namespace {

// Logs its label on every update, so the log shows who ran and in what order. whenUpdated lets a
// test change the world from inside a chosen component's turn.
class Ticker : public Component {
public:
    Ticker(std::vector<std::string>& log, std::string label) : log(log), label(std::move(label)) {}
    void update() override {
        log.push_back(label);
        // exchange empties the member before the call, so the action runs once. It also moves the
        // callable into a temporary, which keeps it alive when the action destroys this very
        // component.
        if (whenUpdated) std::exchange(whenUpdated, nullptr)();
    }
    std::vector<std::string>& log;
    std::string label;
    std::function<void()> whenUpdated;
};

class Quiet : public Component {};  // leaves every per-frame hook empty

using Lines = std::vector<std::string>;

TEST(FrameLoopLists, ChangesDuringAStageFollowCreationOrder) {
    // Three objects, A, B and C, each with a Ticker. B also gets a Quiet before its Ticker, so a
    // component with no hooks sits in the creation order between two that have one.
    struct Ticks {
        World world;
        Lines log;
        Ticker* t[3];
        Ticks() {
            for (int i = 0; i < 3; ++i) {
                Object* o = world.createObject(std::string(1, static_cast<char>('A' + i)));
                if (i == 1) o->addComponent<Quiet>();
                t[i] = o->addComponent<Ticker>(log, o->name);
            }
        }
    };
    // frame is the log of the step in which the change happens, and next is the log of the step
    // after it.
    struct Case {
        const char* name;
        std::function<void(Ticks&)> before;  // before the frame
        int who;                             // whose update does `during`
        std::function<void(Ticks&)> during;
        Lines frame, next;
    };
    // What matters is where the changed component stands relative to the one running. If C enables
    // A, the stage has already passed A, so that frame logs B, C and the next A, B, C. If A
    // enables B, B is still ahead and runs at once. A component created during the stage is the
    // exception: it comes later in order, yet waits for the next frame.
    const std::vector<Case> cases = {
        {"a later one disabled during a stage is skipped",
         nullptr,
         0,
         [](Ticks& k) { k.t[1]->setEnabled(false); },
         {"A", "C"},
         {"A", "C"}},
        {"a later one enabled during a stage takes part at once",
         [](Ticks& k) { k.t[1]->setEnabled(false); },
         0,
         [](Ticks& k) { k.t[1]->setEnabled(true); },
         {"A", "B", "C"},
         {"A", "B", "C"}},
        {"an earlier one enabled during a stage waits for the next",
         [](Ticks& k) { k.t[0]->setEnabled(false); },
         2,
         [](Ticks& k) { k.t[0]->setEnabled(true); },
         {"B", "C"},
         {"A", "B", "C"}},
        {"one shown again keeps its place",
         [](Ticks& k) { k.t[0]->object().setActive(false); },
         1,
         [](Ticks& k) { k.t[0]->object().setActive(true); },
         {"B", "C"},
         {"A", "B", "C"}},
        {"one created during a stage starts in the next frame",
         nullptr,
         0,
         [](Ticks& k) { k.world.createObject("D")->addComponent<Ticker>(k.log, "D"); },
         {"A", "B", "C"},
         {"A", "B", "C", "D"}},
        {"one destroyed at once during a stage is skipped",
         nullptr,
         0,
         [](Ticks& k) { k.world.destroyImmediate(&k.t[1]->object()); },
         {"A", "C"},
         {"A", "C"}},
        {"one that destroys itself at once lets the rest run",
         nullptr,
         1,
         [](Ticks& k) { k.world.destroyImmediate(k.t[1]); },
         {"A", "B", "C"},
         {"A", "C"}},
        {"disabled and enabled again in one stage keeps its place",
         nullptr,
         2,
         [](Ticks& k) {
             // Turning it off and on again must neither move A to the end of the order nor run it
             // a second time in this frame.
             k.t[0]->setEnabled(false);
             k.t[0]->setEnabled(true);
         },
         {"A", "B", "C"},
         {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ticks k;
        // One ordinary step first, so the changes meet a loop that has already run with all three
        // components.
        k.world.step(0.02f);
        if (c.before) c.before(k);
        k.log.clear();
        // Armed only now, after the warm-up step and the clearing of the log, so the change falls
        // into the frame that is checked. The captured references stay valid through both steps.
        k.t[c.who]->whenUpdated = [&] { c.during(k); };
        k.world.step(0.02f);
        EXPECT_EQ(k.log, c.frame);
        k.log.clear();
        k.world.step(0.02f);
        EXPECT_EQ(k.log, c.next);
    }
}

// The defaulted comparison lets a single assertion check all three counts together.
struct HookCalls {
    int fixed = 0, frame = 0, late = 0;
    bool operator==(const HookCalls&) const = default;
};
class Counted : public Component {
public:
    // Points at a counter owned by the test. It is set after creation, because creating by name
    // passes no arguments, and it must be set before the first step, since the hooks write through
    // it unchecked.
    HookCalls* calls = nullptr;
};
class PublicHooks : public Counted {
public:
    void fixedUpdate() override { ++calls->fixed; }
    void update() override { ++calls->frame; }
    void lateUpdate() override { ++calls->late; }
};
// The overrides are private here. A virtual call made through the base class still reaches them,
// but code outside the class cannot name them, so detection must not depend on that.
class PrivateHooks : public Counted {
    void fixedUpdate() override { ++calls->fixed; }
    void update() override { ++calls->frame; }
    void lateUpdate() override { ++calls->late; }
};
class ProtectedHooks : public Counted {
protected:
    void fixedUpdate() override { ++calls->fixed; }
    void update() override { ++calls->frame; }
    void lateUpdate() override { ++calls->late; }
};
// Declares no hook of its own. The inherited overrides have to count just the same.
class InheritedHooks : public PublicHooks {};
// Overrides a single hook, which shows that the hooks are told apart: the other two counts must
// stay at 0.
class LateOnly : public Counted {
public:
    void lateUpdate() override { ++calls->late; }
};

// Which hooks a type overrides is read from its declarations when it is made, by type or by name:
// an override must be called however it is declared, and a hook left as it is never.
TEST(FrameLoopLists, OverriddenHooksAreCalledHoweverTheyAreDeclared) {
    struct Case {
        const char* type;
        std::function<Counted*(Object&)> make;
        HookCalls expected;
    };
    // Builds a factory for each type. The null pointer only carries T into the template lambda and
    // is never dereferenced.
    auto by = []<class T>(T*) { return [](Object& o) -> Counted* { return o.addComponent<T>(); }; };
    const std::vector<Case> cases = {
        {"PublicHooks", by(static_cast<PublicHooks*>(nullptr)), {3, 3, 3}},
        {"PrivateHooks", by(static_cast<PrivateHooks*>(nullptr)), {3, 3, 3}},
        {"ProtectedHooks", by(static_cast<ProtectedHooks*>(nullptr)), {3, 3, 3}},
        {"InheritedHooks", by(static_cast<InheritedHooks*>(nullptr)), {3, 3, 3}},
        {"LateOnly", by(static_cast<LateOnly*>(nullptr)), {0, 0, 3}},
        {"Counted", by(static_cast<Counted*>(nullptr)), {0, 0, 0}},
    };
    for (const Case& c : cases)
        for (bool byName : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (byName ? " made by name" : " made by type"));
            World world;
            // Equal to the step length used below, so that each step runs one fixed update and
            // three steps give a count of 3.
            world.time().setFixedDeltaTime(0.02f);
            // Creating by name needs these registrations. They are made in both modes, so the two
            // runs differ only in how the component is created.
            world.types().add<PublicHooks>("PublicHooks");
            world.types().add<PrivateHooks>("PrivateHooks");
            world.types().add<ProtectedHooks>("ProtectedHooks");
            world.types().add<InheritedHooks>("InheritedHooks");
            world.types().add<LateOnly>("LateOnly");
            world.types().add<Counted>("Counted");
            Object* o = world.createObject("o");
            // The lookup by name returns a more general pointer, and the cast gives null if it is
            // not a Counted. The assertion below then ends the test before calls is written.
            auto* made = byName ? dynamic_cast<Counted*>(o->addComponentByName(c.type)) : c.make(*o);
            ASSERT_NE(made, nullptr);
            HookCalls calls;
            made->calls = &calls;
            for (int i = 0; i < 3; ++i) world.step(0.02f);
            EXPECT_EQ(calls, c.expected);
        }
}

class Marker : public Component {};
// A look-up for Marker has to return these too, while one for SubMarker must leave plain Markers
// out.
class SubMarker : public Marker {};

// What walking every object in hierarchy order finds, as the look-ups did before they kept lists.
template <class T>
std::vector<T*> byWalking(const World& world, bool includeHidden) {
    // The slow but simple answer that the kept lists are measured against. It starts afresh from
    // allObjects() on each call, so it cannot go stale, and it sets the expected order: objects as
    // the hierarchy lists them, then the components within each object.
    std::vector<T*> out;
    for (Object* o : world.allObjects())
        if ((includeHidden || o->activeInHierarchy()) && !o->isDestroyed())
            for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
}

TEST(TypeLookups, FindWhatWalkingEveryObjectFindsWhateverHappensToTheHierarchy) {
    World world(9);
    Random& rng = world.random();
    // References instead of raw pointers: the slot of a destroyed object stays in the vector and
    // yields null, so the random changes never touch a dead object through it.
    std::vector<Ref<Object>> objects;
    // Tries up to eight slots and gives up with null if each one held a destroyed object. Callers
    // allow for that: the main loop skips the round, and for a parent null means the top level.
    // The range's upper end has to be exclusive, since the result is used as an index.
    auto pick = [&]() -> Object* {
        for (int tries = 0; tries < 8; ++tries)
            if (Object* o = objects[static_cast<size_t>(rng.range(0, static_cast<int>(objects.size())))].get())
                return o;
        return nullptr;
    };
    auto grow = [&] {
        // The empty check comes first because pick() needs at least one slot. After that, about
        // one object in four is placed at the top level.
        Object* parent = objects.empty() || rng.range(0, 3) == 0 ? nullptr : pick();
        Object* o = world.createObject("o" + std::to_string(objects.size()), parent);
        // Two independent draws, so an object can end up with a Marker, a SubMarker, both or
        // neither.
        if (rng.range(0, 2) == 0) o->addComponent<Marker>();
        if (rng.range(0, 3) == 0) o->addComponent<SubMarker>();
        objects.emplace_back(o);
    };
    for (int i = 0; i < 30; ++i) grow();
    (void)world.findObjectsOfType<Marker>();  // from here on the world keeps the list

    for (int round = 0; round < 300; ++round) {
        Object* o = pick();
        if (!o) continue;
        // Draws 0 to 9. The nine cases take 0 to 8, and 9 falls through to default, which steps
        // the world.
        switch (rng.range(0, 10)) {
            case 0:
                grow();
                break;
            case 1:
                o->setActive(!o->activeSelf());
                break;
            case 2:
                // The picked parent may be the object itself or one of its descendants. The test
                // does not say what must happen then, only that both ways of looking agree
                // afterwards.
                o->setParent(rng.range(0, 3) == 0 ? nullptr : pick());
                break;
            case 3:
                o->transform().setSiblingIndex(rng.range(0, 5));
                break;
            case 4:
                world.dontDestroyOnLoad(o);
                break;
            case 5:
                world.destroy(o);
                break;
            case 6:
                world.destroyImmediate(o);
                break;
            case 7:
                // Removes the component while its object lives on, so a list that was updated only
                // when objects die would be caught.
                if (auto* m = o->getComponent<Marker>()) world.destroyImmediate(m);
                break;
            case 8:
                o->addComponent<Marker>();
                break;
            default:
                world.step(0.02f);
                break;  // deferred destroys happen
        }
        // Checked after every change, so a mismatch points to the round that caused it. The
        // assertions end the test, because later rounds would build on a state that is already
        // wrong.
        for (bool hidden : {false, true}) {
            ASSERT_EQ(world.findObjectsOfType<Marker>(hidden), byWalking<Marker>(world, hidden)) << "round " << round;
            ASSERT_EQ(world.findObjectsOfType<SubMarker>(hidden), byWalking<SubMarker>(world, hidden));
            auto all = byWalking<Marker>(world, hidden);
            // The single look-up must return the first component in hierarchy order, not just any
            // match, and null when there is none.
            ASSERT_EQ(world.findObjectOfType<Marker>(hidden), all.empty() ? nullptr : all.front());
        }
    }
}

}  // namespace
