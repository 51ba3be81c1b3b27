// Object lifetimes under the sanitizers: destroying an object from inside its own hook or routine,
// listeners whose owner died, and the signal rules every callback list follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "engine/Signal.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Destroys its own object from the hook or routine a test picks, then keeps using its members
// the way careless game code would.
class SelfDestroyer : public Component {
public:
    // The stage at which the component destroys its object. Never is the default, so a new
    // component just logs until a test sets another value.
    enum class When { Never, Update, LateUpdate, Destroy };
    explicit SelfDestroyer(std::vector<std::string>& journal) : seen(journal) {}
    When when = When::Never;
    bool deferred = false;  // world.destroy instead of destroyImmediate
    std::vector<std::string>& seen;
    int touched = 0;

    void update() override { maybeDestroy(When::Update, "update"); }
    void lateUpdate() override { maybeDestroy(When::LateUpdate, "late"); }
    // Runs inside destroyImmediate, or at the end of the frame for a deferred destroy. The
    // repeated request must be ignored, or this hook would call itself without end. touched
    // therefore counts one for each run of the hook.
    void onDestroy() override {
        seen.push_back("destroy");
        if (when == When::Destroy) world().destroyImmediate(&object());  // again, from its own hook
        ++touched;
    }

    void maybeDestroy(When stage, const std::string& name) {
        seen.push_back(name);
        if (when != stage) return;
        if (deferred)
            world().destroy(&object());
        else
            world().destroyImmediate(&object());
        // This works because the world keeps a destroyed object's memory until the next stage
        // boundary. Freeing it inside destroyImmediate would make this write a use after free,
        // which the sanitizers report.
        ++touched;  // a member write after the object was destroyed
        seen.push_back(name + " went on");
    }

    // The destroy happens between two waits. The running stretch is finished, so "routine went on"
    // is logged, but the routine is not resumed after the second wait. out is held by reference
    // and must outlive the routine.
    Routine destroyInRoutine(std::vector<std::string>& out) {
        out.push_back("routine begin");
        co_await nextFrame();
        world().destroyImmediate(&object());
        ++touched;
        out.push_back("routine went on");
        co_await nextFrame();
        out.push_back("never");
    }
    // Takes the handle by reference because the caller assigns it only once startRoutine returns.
    // The first wait gives that assignment time to happen; stopping before it would act on an
    // empty handle.
    Routine stopFromInside(RoutineHandle& self, std::vector<std::string>& out) {
        co_await nextFrame();
        self.stop();
        out.push_back("after stop");
        co_await nextFrame();
        out.push_back("never");
    }
};

using Lines = std::vector<std::string>;

class LifetimeTest : public ::testing::Test {
protected:
    World world;
    Lines journal;
    // All components made here share the fixture's journal, so lines from successive objects land
    // in one list.
    SelfDestroyer* make(const std::string& name) {
        return world.createObject(name)->addComponent<SelfDestroyer>(journal);
    }
};

TEST_F(LifetimeTest, DestroyingItsOwnObjectFromAHookIsSafe) {
    struct Case {
        SelfDestroyer::When when;
        bool deferred;
        Lines seen;
    };
    using W = SelfDestroyer::When;
    // An immediate destroy runs onDestroy within the call, so "destroy" falls between the hook's
    // two lines; a deferred one puts it after both. Destroying in update also leaves out "late",
    // even when the destroy is deferred.
    for (const Case& c : std::vector<Case>{
             {W::Update, false, {"update", "destroy", "update went on"}},
             {W::LateUpdate, false, {"update", "late", "destroy", "late went on"}},
             {W::Update, true, {"update", "update went on", "destroy"}},
         }) {
        SCOPED_TRACE(c.seen.back());
        journal.clear();
        SelfDestroyer* d = make("Self");
        Ref<SelfDestroyer> ref(d);
        // This step gets start and one plain frame out of the way while when is still Never. The
        // journal is then cleared, so the comparison covers just the frame with the destroy.
        world.step(0.02f);  // start
        journal.clear();
        d->when = c.when;
        d->deferred = c.deferred;
        world.step(0.02f);
        EXPECT_EQ(journal, c.seen);
        EXPECT_FALSE(ref) << "refs read null at once";
        // The world is reused for every case, so a leftover "Self" would disturb the next round as
        // well.
        EXPECT_EQ(world.find("Self"), nullptr);
        EXPECT_EQ(world.awaitingRelease(), 0u) << "freed by the end of the frame";
    }
}

TEST_F(LifetimeTest, DestroyedObjectsStayInMemoryUntilTheNextStageBoundary) {
    SelfDestroyer* d = make("Self");
    Ref<SelfDestroyer> ref(d);
    world.destroyImmediate(&d->object());
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.find("Self"), nullptr);
    EXPECT_EQ(world.awaitingRelease(), 1u) << "outside a frame, the next one frees it";
    // The raw pointer may be read only until the step below frees the object. The 1 comes from
    // onDestroy, which ran during the destroyImmediate call.
    EXPECT_EQ(d->touched, 1) << "still readable: its hooks ran, its memory waits";
    world.step(0.02f);
    EXPECT_EQ(world.awaitingRelease(), 0u);

    journal.clear();
    SelfDestroyer* again = make("Again");
    again->when = SelfDestroyer::When::Destroy;
    world.destroyImmediate(&again->object());
    EXPECT_EQ(journal, (Lines{"destroy"})) << "destroying it again from onDestroy is ignored";
    // A second run of onDestroy would have made this 2. It has to be read before freeDestroyed,
    // which releases the memory without needing a step.
    EXPECT_EQ(again->touched, 1);
    world.freeDestroyed();
    EXPECT_EQ(world.awaitingRelease(), 0u);
}

TEST_F(LifetimeTest, ARoutineThatDestroysItsOwnObjectEndsAtItsNextWait) {
    SelfDestroyer* d = make("Self");
    Lines out;
    RoutineHandle h = d->startRoutine(d->destroyInRoutine(out));
    // One step carries the routine past its first wait and through the destroy; the handle reads
    // as ended as soon as that step returns.
    world.step(0.02f);
    EXPECT_FALSE(h.running());
    // Two more frames give the routine every chance to resume wrongly and log "never".
    world.step(0.02f);
    world.step(0.02f);
    EXPECT_EQ(out, (Lines{"routine begin", "routine went on"}));
    EXPECT_EQ(world.awaitingRelease(), 0u);
}

TEST_F(LifetimeTest, ARoutineStoppedFromInsideItselfEndsAtItsNextWait) {
    SelfDestroyer* d = make("Self");
    Lines out;
    RoutineHandle h;
    // h is declared first and passed by reference, then filled by this assignment, so the routine
    // finds its own handle there when it resumes.
    h = d->startRoutine(d->stopFromInside(h, out));
    EXPECT_TRUE(h.running());
    world.step(0.02f);
    EXPECT_FALSE(h.running());
    world.step(0.02f);
    EXPECT_EQ(out, (Lines{"after stop"}));
    // The stopped routine has also left the world's list, so it takes up no place there.
    EXPECT_EQ(world.routines().count(), 0u);
}

TEST_F(LifetimeTest, AListenerOwnedByADestroyedComponentIsNeverCalled) {
    Object* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    Button* button = world.createObject("Play", canvas)->addComponent<Button>();
    SelfDestroyer* owner = make("Owner");
    int calls = 0;
    // Captures the owner's `this`, as game code does; the connection ends with it.
    button->onClick.connect(owner, [owner, &calls] {
        ++owner->touched;
        ++calls;
    });
    UISystem& ui = world.system<UISystem>();
    EXPECT_TRUE(ui.clickButton(*button));
    EXPECT_EQ(calls, 1);
    world.destroyImmediate(&owner->object());
    world.step(0.02f);  // its memory is gone now
    // The click is still accepted, since the result tells about the button and not its listeners.
    // Calling the old listener here would write to freed memory through owner and raise calls to
    // 2.
    EXPECT_TRUE(ui.clickButton(*button));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(button->onClick.listenerCount(), 0);
}

TEST_F(LifetimeTest, ATweenEndsWithTheComponentThatOwnsIt) {
    Object* door = world.createObject("Door");
    SelfDestroyer* owner = make("Owner");
    int completed = 0, updates = 0;
    // The tween moves the door but belongs to a component on another object, so the test can end
    // the owner while the target lives on.
    Tween t = doLocalMove(door->transform(), {0, 2, 0}, 0.1f)
                  .setOwner(owner)
                  .onUpdate([owner, &updates] {
                      ++owner->touched;
                      ++updates;
                  })
                  .onComplete([&] { ++completed; });
    world.step(0.02f);
    EXPECT_GT(updates, 0);
    world.destroyImmediate(&owner->object());
    int before = updates;
    // Ten steps make 0.2 s, twice the tween's whole length, so a tween that had survived would
    // have updated and completed by now.
    for (int i = 0; i < 10; ++i) world.step(0.02f);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(updates, before);
    EXPECT_EQ(completed, 0) << "ended silently, though its target is still there";
    EXPECT_NE(world.find("Door"), nullptr);
}

class Door : public Component {
public:
    bool open = false;
};

// Awaits the typed awaitables and a door's opening, each from a frame that holds no raw pointer.
class Waiter : public Component {
public:
    Lines& out;
    explicit Waiter(Lines& journal) : out(journal) {}

    // The door is taken as a Ref by value, so the coroutine frame keeps a handle that reads null
    // after the door dies. The condition gets a Door& and is not asked about a dead door; the
    // routine ends instead and logs nothing.
    Routine forDoor(Ref<Door> door) {
        co_await waitUntil(door, [](Door& d) { return d.open; });
        out.push_back("door open@" + std::to_string(world().time().frameCount()));
    }
    // Resumes once the other routine has ended, and logs the frame in which that was noticed.
    Routine forRoutine(RoutineHandle other) {
        co_await other;
        out.push_back("other ended@" + std::to_string(world().time().frameCount()));
    }
    Routine frames(int n) {
        for (int i = 0; i < n; ++i) co_await nextFrame();
    }
    // Both names lead nowhere. A failed load must still finish its wait, with a null result for
    // the resource, or the routine would hang and its later lines would not appear.
    Routine forLoads() {
        auto request = world().system<Resources>().loadAsync("Nowhere/Missing");
        co_await request;
        out.push_back(std::string("request done, ") + (request->result() ? "loaded" : "not loaded"));
        co_await world().system<SceneManager>().loadSceneAsync("Nowhere");
        out.push_back("scene load refused@" + std::to_string(world().time().frameCount()));
    }
};

TEST_F(LifetimeTest, ARoutineWaitingOnAnObjectEndsWhenTheObjectDies) {
    Waiter* w = world.createObject("Waiter")->addComponent<Waiter>(journal);
    Door* door = world.createObject("Door")->addComponent<Door>();
    Door* other = world.createObject("Other")->addComponent<Door>();
    RoutineHandle dying = w->startRoutine(w->forDoor(door));
    RoutineHandle opening = w->startRoutine(w->forDoor(other));
    world.step(0.02f);
    world.destroyImmediate(&door->object());
    world.step(0.02f);
    EXPECT_FALSE(dying.running()) << "ended without asking a dead door";
    EXPECT_TRUE(opening.running());
    other->open = true;
    world.step(0.02f);
    // The door opens after two steps, so the third is the first to see it; the single line also
    // shows that the destroyed door's routine logged nothing.
    EXPECT_EQ(journal, (Lines{"door open@3"}));
    EXPECT_FALSE(opening.running());
}

TEST_F(LifetimeTest, RoutinesAwaitHandlesRequestsAndSceneLoads) {
    Waiter* w = world.createObject("Waiter")->addComponent<Waiter>(journal);
    RoutineHandle counting = w->startRoutine(w->frames(2));
    w->startRoutine(w->forRoutine(counting));
    RoutineHandle loads = w->startRoutine(w->forLoads());
    for (int i = 0; i < 5; ++i) world.step(0.02f);
    EXPECT_FALSE(loads.running());
    // frames(2) passes its second wait in frame 2, and the routine awaiting it goes on in that
    // same frame. The five steps leave room to spare for the loads, which end in frame 3.
    EXPECT_EQ(journal, (Lines{"other ended@2", "request done, not loaded", "scene load refused@3"}));
}

TEST(Signals, ListenersJoinFromTheNextRunAndLeaveAtOnce) {
    Signal<int> signal;
    std::vector<std::string> heard;
    // Declared ahead of the first listener, whose lambda captures it by reference, and assigned
    // before emit runs.
    Connection second;
    Connection first = signal.connect([&](int v) {
        heard.push_back("first " + std::to_string(v));
        second.disconnect();  // leaves before its turn in this very run
        signal.connect([&](int w) { heard.push_back("late " + std::to_string(w)); });
    });
    second = signal.connect([&](int v) { heard.push_back("second " + std::to_string(v)); });
    signal.emit(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1"}));
    first.disconnect();
    heard.clear();
    signal.emit(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"late 2"}));
    EXPECT_FALSE(first.connected());
    // Only the "late" listener remains: the first emit added it once, and the first and second
    // listeners have both left.
    EXPECT_EQ(signal.listenerCount(), 1);
}

TEST(Signals, ScopedConnectionsEndWithTheirScopeAndOwnedOnesWithTheirOwner) {
    World world;
    Signal<> signal;
    int scoped = 0, owned = 0, bound = 0;
    Object* o = world.createObject("Owner");
    {
        // The scoped connection lasts to the end of the block and so hears the first emit only.
        // The owned one hears the second emit too, and goes silent when o is destroyed, giving 1
        // and 2.
        ScopedConnection c = signal.connect([&] { ++scoped; });
        signal.connect(o, [&] { ++owned; });
        signal.emit();
    }
    // Wraps a plain callable, with no signal involved, so that calling it after o is gone does
    // nothing.
    auto once = whileAlive(o, [&] { ++bound; });
    signal.emit();
    once();
    world.destroyImmediate(o);
    signal.emit();
    once();
    EXPECT_EQ(scoped, 1);
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(bound, 1);
    EXPECT_FALSE(signal.connect(nullptr, [&] { ++owned; }).connected()) << "a missing owner connects nothing";
    EXPECT_EQ(signal.listenerCount(), 0);
}

TEST(Signals, AListenerMayDestroyTheSignalItListensTo) {
    auto held = std::make_unique<Signal<>>();
    int after = 0;
    // The lambda destroys the signal that stores it while emit is still running, so emit must keep
    // its listeners alive until the run is over. A disconnected listener is skipped in the current
    // run, but one whose signal is destroyed still gets its turn.
    held->connect([&] { held.reset(); });
    held->connect([&] { ++after; });
    held->emit();
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(after, 1) << "the run goes on with the listeners it had";
}

}  // namespace
