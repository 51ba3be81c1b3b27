// The order in which the frame loop calls component hooks; every game component leans on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/World.h"

using namespace engine;

namespace {

// The shared log the probes write to. take() hands over the lines and leaves the list empty, so
// each comparison sees just the calls made since the previous take().
struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

// Logs its label and the hook name, as in "a.start", whenever the world calls a hook. The journal
// is held by reference, so probes on different objects write to one list and their relative order
// can be compared.
class Probe : public Component {
public:
    Probe(Journal& j, std::string tag) : journal(j), label(std::move(tag)) {}
    void awake() override { journal.add(label + ".awake"); }
    void onEnable() override { journal.add(label + ".enable"); }
    void onDisable() override { journal.add(label + ".disable"); }
    void start() override { journal.add(label + ".start"); }
    void update() override {
        journal.add(label + ".update");
        // The update line is logged before the callback runs, so whatever the callback sets off
        // lands after it. The check is needed because onUpdate stays empty unless a test sets it,
        // and calling an empty std::function throws.
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { journal.add(label + ".late"); }
    void fixedUpdate() override { journal.add(label + ".fixed"); }
    void onDestroy() override { journal.add(label + ".destroy"); }

    Journal& journal;
    std::string label;
    std::function<void()> onUpdate;
};

using Lines = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
protected:
    World world;
    Journal journal;
    Probe* addProbe(Object* o, const std::string& label) { return o->addComponent<Probe>(journal, label); }
};

TEST_F(LifecycleTest, CreationThenFirstFrameOrder) {
    world.time().setFixedDeltaTime(0.02f);
    Object* o = world.createObject("A");
    addProbe(o, "a");
    // awake and enable run inside addComponent itself, before any frame; start waits for the first
    // step.
    EXPECT_EQ(journal.take(), (Lines{"a.awake", "a.enable"}));
    world.step(0.02f);
    // One step of 0.02 fills exactly one fixed interval. start comes ahead of the fixed step, so
    // fixedUpdate can rely on what start set up.
    EXPECT_EQ(journal.take(), (Lines{"a.start", "a.fixed", "a.update", "a.late"}));
    world.step(0.01f);  // not enough time for a physics step
    EXPECT_EQ(journal.take(), (Lines{"a.update", "a.late"}));
    world.step(0.05f);  // 0.06 accumulated: three steps
    EXPECT_EQ(journal.take(), (Lines{"a.fixed", "a.fixed", "a.fixed", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, HiddenObjectsWaitForTheirFirstShowing) {
    Object* parent = world.createObject("P");
    Object* child = world.createObject("C", parent);
    // The parent is hidden before the probe is added; with the parent shown, addComponent would
    // deliver awake and enable on the spot.
    parent->setActive(false);
    addProbe(child, "c");
    world.step(0.02f);
    EXPECT_TRUE(journal.take().empty()) << "a hidden object's components get no calls, not even awake";
    parent->setActive(true);
    // Showing the parent delivers the held-back awake and enable within setActive, while start
    // still waits for the next step.
    EXPECT_EQ(journal.take(), (Lines{"c.awake", "c.enable"}));
    world.step(0.02f);
    EXPECT_EQ(journal.take(), (Lines{"c.start", "c.fixed", "c.update", "c.late"}));
    parent->setActive(false);
    parent->setActive(true);
    // A step of zero length adds no time, so no fixed line appears, yet update and lateUpdate
    // still run.
    world.step(0.0f);
    EXPECT_EQ(journal.take(), (Lines{"c.disable", "c.enable", "c.update", "c.late"})) << "start and awake run once";
}

TEST_F(LifecycleTest, ShowingFollowsTheHierarchy) {
    Object* root = world.createObject("R");
    Object* mid = world.createObject("M", root);
    Object* leaf = world.createObject("L", mid);
    addProbe(leaf, "l");
    journal.take();
    // The leaf is hidden first, so hiding the root afterwards finds it already disabled and adds
    // no second "l.disable". The leaf's own flag then goes back on while the root still hides it,
    // which is why activeSelf and activeInHierarchy differ below.
    leaf->setActive(false);
    root->setActive(false);
    leaf->setActive(true);
    EXPECT_EQ(journal.take(), (Lines{"l.disable"})) << "showing a child under a hidden parent enables nothing";
    EXPECT_TRUE(leaf->activeSelf());
    EXPECT_FALSE(leaf->activeInHierarchy());
    root->setActive(true);
    EXPECT_EQ(journal.take(), (Lines{"l.enable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameHooks) {
    Object* o = world.createObject("A");
    Probe* p = addProbe(o, "a");
    // Disabling before the first step leaves awake and enable already done but start still owed.
    // The frame passes without it, and start arrives in the first frame that finds the component
    // enabled.
    p->setEnabled(false);
    world.step(0.02f);
    EXPECT_EQ(journal.take(), (Lines{"a.awake", "a.enable", "a.disable"}));
    p->setEnabled(true);
    world.step(0.02f);
    EXPECT_EQ(journal.take(), (Lines{"a.enable", "a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, ConstructionBatchDeliversAwakeAfterEverythingExists) {
    // Until endConstruction no hook runs, so an awake may look up objects created later in the
    // batch. Delivery then goes component by component: a gets both awake and enable before b gets
    // its awake.
    world.beginConstruction();
    Object* a = world.createObject("A");
    addProbe(a, "a");
    Object* b = world.createObject("B", a);
    addProbe(b, "b");
    EXPECT_TRUE(journal.lines.empty());
    world.endConstruction();
    EXPECT_EQ(journal.take(), (Lines{"a.awake", "a.enable", "b.awake", "b.enable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Object* a = world.createObject("A");
    Object* b = world.createObject("B");
    Ref<Object> watch(b);
    bool aliveAfterRequest = false;
    // a was added first, so its update runs ahead of b's and b is marked before its turn. That is
    // why the expected lines hold "b.start" but no "b.update" or "b.late".
    addProbe(a, "a")->onUpdate = [&] {
        world.destroy(watch.get());
        aliveAfterRequest = static_cast<bool>(watch);
    };
    addProbe(b, "b");
    // Zero time keeps fixed lines out of the list. b's disable and destroy come after "a.late",
    // once the last stage is over.
    world.step(0.0f);
    auto lines = journal.take();
    // b gets no more hooks once marked, but it stays in the world until the end of the frame.
    EXPECT_EQ(lines, (Lines{"a.awake", "a.enable", "b.awake", "b.enable", "a.start", "b.start", "a.update", "a.late",
                            "b.disable", "b.destroy"}));
    EXPECT_TRUE(aliveAfterRequest);
    EXPECT_FALSE(watch);
}

TEST_F(LifecycleTest, DestroyAtOnceDuringAStageSkipsTheRest) {
    Object* a = world.createObject("A");
    Object* b = world.createObject("B");
    Ref<Object> target(b);
    // The callback runs in both frames. By the second one the target reads null, so
    // destroyImmediate is handed a null pointer and must ignore it for the frame to go on.
    addProbe(a, "a")->onUpdate = [&] { world.destroyImmediate(target.get()); };
    addProbe(b, "b");
    world.step(0.0f);
    EXPECT_FALSE(target);
    // Drops the lines of creation and the first frame; the comparison below covers the second
    // frame alone.
    journal.take();
    EXPECT_EQ(world.find("B"), nullptr);
    world.step(0.0f);
    EXPECT_EQ(journal.take(), (Lines{"a.update", "a.late"}));
}

TEST_F(LifecycleTest, ComponentsAddedDuringAFrameStartNextFrame) {
    Object* a = world.createObject("A");
    Probe* spawned = nullptr;
    addProbe(a, "a")->onUpdate = [&] {
        // The guard spawns a single object although the callback runs every frame; without it the
        // second frame would log another awake and enable.
        if (!spawned) spawned = addProbe(world.createObject("N"), "n");
    };
    world.step(0.0f);
    // awake and enable of the new probe run right inside a's update, but it gets no lateUpdate in
    // a frame it has not started in.
    EXPECT_EQ(journal.take(), (Lines{"a.awake", "a.enable", "a.start", "a.update", "n.awake", "n.enable", "a.late"}));
    world.step(0.0f);
    // Each stage passes over all components before the next begins: both updates come before both
    // late updates, and the owed start comes ahead of them.
    EXPECT_EQ(journal.take(), (Lines{"n.start", "a.update", "n.update", "a.late", "n.late"}));
}

TEST_F(LifecycleTest, SceneReplacementKeepsPersistentObjects) {
    Object* keep = world.createObject("Keep");
    addProbe(keep, "k");
    Object* gone = world.createObject("Gone");
    addProbe(gone, "g");
    world.dontDestroyOnLoad(keep);
    // Clears the awake and enable lines, so what follows comes from the scene change alone. No
    // step is made: replaceActiveScene runs the disable and destroy hooks itself.
    journal.take();
    world.replaceActiveScene("Next", 1);
    EXPECT_EQ(journal.take(), (Lines{"g.disable", "g.destroy"}));
    EXPECT_EQ(world.find("Keep"), keep);
    EXPECT_EQ(world.find("Gone"), nullptr);
    EXPECT_EQ(world.activeScene().name(), "Next");
}

TEST(Time, ScaleAndUnscaledClocks) {
    World world;
    world.time().setFixedDeltaTime(0.02f);
    int steps = 0;
    // Counts fixed steps through a pointer, so the total can be read from the test's own variable.
    struct Counter : Component {
        int* n;
        explicit Counter(int* c) : n(c) {}
        void fixedUpdate() override { ++*n; }
    };
    world.createObject("c")->addComponent<Counter>(&steps);
    for (int i = 0; i < 60; ++i) world.step(1.0f / 60.0f);
    // Sixty frames of 1/60 s make one second, and 1 / 0.02 gives 50 fixed steps.
    EXPECT_EQ(steps, 50);
    EXPECT_NEAR(world.time().time(), 1.0, 1e-6);
    world.time().setTimeScale(0.0f);
    for (int i = 0; i < 60; ++i) world.step(1.0f / 60.0f);
    EXPECT_EQ(steps, 50) << "time scale 0 runs no physics";
    EXPECT_NEAR(world.time().time(), 1.0, 1e-6);
    // The unscaled clock has run through both batches of 60 frames, while the scaled one stood
    // still in the second.
    EXPECT_NEAR(world.time().unscaledTime(), 2.0, 1e-6);
    EXPECT_FLOAT_EQ(world.time().deltaTime(), 0.0f);
    world.time().setTimeScale(1.0f);
    world.step(1.0f);  // a hitch: clamped to the longest frame
    // The step of 1 s counts as 1/3 s, so the scaled clock goes from 1 to about 1.333.
    EXPECT_NEAR(world.time().time(), 1.0 + 1.0 / 3.0, 1e-6);
}

TEST(Hierarchy, TransformsComposeAndLookupsFindObjects) {
    World world;
    Object* root = world.createObject("Root");
    root->setTag("Player");
    root->transform().setPosition({1, 0, 0});
    root->transform().setLocalEulerAngles({0, 90, 0});
    root->transform().setLocalScale({2, 2, 2});
    Object* child = world.createObject("Child", root);
    child->transform().setLocalPosition({0, 0, 1});
    // The child's local (0, 0, 1) is scaled to (0, 0, 2), turned by the 90 degree yaw to (2, 0,
    // 0), then moved by the root's position to (3, 0, 0).
    EXPECT_NEAR(child->transform().position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(child->transform().position().z, 0.0f, 1e-5f);
    EXPECT_NEAR(child->transform().forward().x, 1.0f, 1e-5f);

    child->setParent(nullptr);  // keeps its world placement
    EXPECT_NEAR(child->transform().localPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(child->transform().localScale().x, 2.0f, 1e-5f);
    // Passing true keeps the world placement as well, so the local position is worked out
    // backwards: (3 - 1) / 2 = 1 along the root's forward axis. Keeping the local values instead
    // would leave z at 0.
    child->setParent(root, true);
    EXPECT_NEAR(child->transform().localPosition().z, 1.0f, 1e-5f);

    Object* leaf = world.createObject("Leaf", child);
    EXPECT_EQ(world.find("Root/Child/Leaf"), leaf);
    EXPECT_EQ(root->find("Child/Leaf"), leaf);
    EXPECT_EQ(root->transform().child(0)->child(0), &leaf->transform());
    // An index past the last child gives null, so callers can probe without checking a count
    // first.
    EXPECT_EQ(root->transform().child(5), nullptr);
    EXPECT_EQ(world.findWithTag("Player"), root);
    EXPECT_EQ(leaf->path(), "Root/Child/Leaf");
    root->setActive(false);
    EXPECT_EQ(world.find("Leaf"), nullptr) << "find sees shown objects only";
    // The scene's own find also reaches hidden objects, unlike World::find.
    EXPECT_EQ(world.activeScene().find("Root/Child/Leaf"), leaf);

    // The leaf sits below the child, so this request is refused and the old parent stays.
    child->setParent(leaf);  // would make a cycle
    EXPECT_EQ(child->parent(), root);
}

TEST(Handles, ReadNullOnceTheTargetIsGone) {
    World world;
    Object* o = world.createObject("A");
    struct Empty : Component {};
    // One handle watches the component and one the object, since destroying the object must clear
    // both.
    Ref<Component> c(o->addComponent<Empty>());
    Ref<Object> r(o);
    world.destroy(o);
    EXPECT_TRUE(r) << "destroy waits for the end of the frame";
    world.step(0.0f);
    EXPECT_FALSE(r);
    EXPECT_FALSE(c);
    world.destroy(static_cast<Object*>(nullptr));  // harmless
}

TEST(RandomSource, RangesAndDeterminism) {
    Random a(7), b(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int v = a.range(0, 3);
        EXPECT_EQ(v, b.range(0, 3));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "integer ranges exclude the top";
        float f = a.range(1.0f, 2.0f);
        // The result is thrown away, but the draw is needed: b has to make the same draws as a, or
        // the integer comparison in the next round would fail.
        b.range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        sawLow |= v == 0;
        sawHigh |= v == 2;
    }
    // Both 0 and 2 must turn up, so a generator stuck inside the range would not pass.
    EXPECT_TRUE(sawLow && sawHigh);
    // Equal bounds leave no integer below the top; the range then returns its low end.
    EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
