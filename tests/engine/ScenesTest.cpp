// Scene switching: when a switch happens within the frame, what survives it, refused scenes, loads
// held back until activation is allowed, reloads and the scene-loaded callbacks.
#include "engine/Scenes.h"

#include <gtest/gtest.h>

#include "engine/Resources.h"

using namespace engine;

namespace {

// Every Recorder hook, and the scene-loaded callback in the last test, appends here in call order,
// so comparing the whole vector checks order and count at once. It is global and outlives each
// fixture; tests also clear it midway to drop the entries of a build they have already checked.
std::vector<std::string> journal;

// Writes each lifecycle hook to the journal under its label, and can ask for a scene switch from
// inside its own update, which is how the tests get a request into the middle of a frame.
class Recorder : public Component {
public:
    // Only label and link are offered to the scene files. loadOnUpdate and loadNow stay out, so a
    // test has to set them on the built component.
    void reflect(Reflector& r) override {
        r.field("label", label);
        r.field("link", link);
    }
    void awake() override { journal.push_back("awake " + label); }
    void onEnable() override { journal.push_back("enable " + label); }
    void start() override { journal.push_back("start " + label); }
    void update() override {
        journal.push_back("update " + label);
        // loadNow picks one of the two calls. The name is cleared only after both tests have read
        // it, and clearing it makes the request once instead of on every later frame.
        if (!loadOnUpdate.empty() && loadNow) world().system<SceneManager>().loadSceneNow(loadOnUpdate);
        if (!loadOnUpdate.empty() && !loadNow) world().system<SceneManager>().loadScene(loadOnUpdate);
        loadOnUpdate.clear();
    }
    void lateUpdate() override { journal.push_back("late " + label); }
    void onDestroy() override { journal.push_back("destroy " + label); }

    std::string label;
    Ref<Object> link;
    std::string loadOnUpdate;
    bool loadNow = false;
};

class ScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        // The type has to be registered before a scene that uses it is built; an unregistered name
        // ends as "unknown component type", as the Flawed scene shows.
        world.types().add<Recorder>("Recorder");
        ASSERT_TRUE(world.system<Resources>().setRoot(AISLE_SOURCE_DIR "/tests/fixtures/content"));
    }
    World world;
    // Bound from world, so it must stay declared after it: members are initialized in declaration
    // order.
    SceneManager& scenes = world.system<SceneManager>();
};

using Journal = std::vector<std::string>;

TEST_F(ScenesTest, BuildListGivesTheIndices) {
    // The position in this list is the build index, so Start is 0 and Level is 1. Broken and
    // Missing are listed too: being in the list does not mean a scene can be built.
    EXPECT_EQ(scenes.buildList(), (std::vector<std::string>{"Start", "Level", "Broken", "Missing", "Flawed"}));
    EXPECT_EQ(scenes.buildIndexOf("Level"), 1);
    EXPECT_EQ(scenes.buildIndexOf("Nowhere"), -1);
}

TEST_F(ScenesTest, SwitchHappensAtTheEndOfTheFrameAndSparesThePersistentScene) {
    // A true result means only that the request was accepted; the active scene keeps its name
    // until step() ends.
    ASSERT_TRUE(scenes.loadScene("Start"));
    EXPECT_EQ(scenes.activeSceneName(), "Untitled");
    world.step(0.02f);
    EXPECT_EQ(scenes.activeSceneName(), "Start");
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 0);
    // A Ref rather than a raw pointer, because it turns false once the object is destroyed and can
    // still be tested after the switch.
    Ref<Object> gate = world.find("Gate");
    ASSERT_TRUE(gate);
    // No start entries yet: the scene is built after the frame's stages, so start runs in the next
    // step, ahead of the first update.
    EXPECT_EQ(journal, (Journal{"awake gate", "enable gate", "awake post", "enable post"}));

    Object* keeper = world.createObject("Keeper");
    // Keeper lives outside the scene from here on, so the switch to Level must destroy gate and
    // post but leave this pointer valid.
    world.dontDestroyOnLoad(keeper);
    journal.clear();
    gate->getComponent<Recorder>()->loadOnUpdate = "Level";
    world.step(0.02f);
    // The rest of the frame runs on the old scene; the new one is built after it.
    EXPECT_EQ(journal, (Journal{"start gate", "start post", "update gate", "update post", "late gate", "late post",
                                "destroy gate", "destroy post", "awake track", "enable track"}));
    EXPECT_FALSE(gate);
    EXPECT_EQ(scenes.activeSceneName(), "Level");
    EXPECT_EQ(scenes.activeSceneBuildIndex(), 1);
    Object* track = world.find("Track");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->getComponent<Recorder>()->link.get(), keeper) << "absolute reference into the persistent scene";
    EXPECT_EQ(world.find("Keeper"), keeper);
}

TEST_F(ScenesTest, ASwitchAskedAtOnceInsideAFrameWaitsForItsEnd) {
    // Outside a frame there is nothing to wait for, so the new name is visible without a step.
    ASSERT_TRUE(scenes.loadSceneNow("Start")) << "before the first frame it switches at once";
    EXPECT_EQ(scenes.activeSceneName(), "Start");
    Recorder* gate = world.find("Gate")->getComponent<Recorder>();
    gate->loadOnUpdate = "Level";
    // Sends the request through loadSceneNow while the frame is running, the case that has to be
    // put off.
    gate->loadNow = true;
    // Drops the awake and enable entries of the immediate build, so the expected journal begins
    // with the first frame.
    journal.clear();
    world.step(0.02f);
    // The hook that asked goes on with its own scene; the switch comes after the frame's stages.
    EXPECT_EQ(journal, (Journal{"start gate", "start post", "update gate", "update post", "late gate", "late post",
                                "destroy gate", "destroy post", "awake track", "enable track"}));
    EXPECT_EQ(scenes.activeSceneName(), "Level");
    EXPECT_TRUE(
        world.log().contains("loadSceneNow(\"Level\") inside a frame: the switch waits for the end of the frame"));
}

TEST_F(ScenesTest, ScenesThatCannotBeBuiltAreRefused) {
    ASSERT_TRUE(scenes.loadSceneNow("Start"));
    struct Case {
        const char* scene;
        const char* fragment;
    };
    // Three different causes: a file that does not parse, a listed scene without a file, and a
    // name that is not in the list at all.
    const Case cases[] = {
        {"Broken", "scene \"Broken\" not loaded: scenes/Broken.json: malformed JSON at line 2, column 31"},
        {"Missing", "scene \"Missing\" not loaded: scenes/Missing.json: file not found"},
        {"Nowhere", "scene \"Nowhere\" is not in build.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Without this, a message left by an earlier case could satisfy the check.
        world.log().clear();
        EXPECT_FALSE(scenes.loadScene(c.scene));
        EXPECT_TRUE(world.log().contains(c.fragment)) << world.log().lines().at(0).text;
        // Runs a whole frame to show that a refused request left nothing queued for its end; Start
        // and its Gate must still be there.
        world.step(0.02f);
        EXPECT_EQ(scenes.activeSceneName(), "Start");
        EXPECT_NE(world.find("Gate"), nullptr);
    }
    // The list has five entries, so valid indices are 0 to 4 and 9 is refused by the index
    // overload.
    EXPECT_FALSE(scenes.loadScene(9));
    EXPECT_TRUE(world.log().contains("scene index 9 is not in build.json"));
}

TEST_F(ScenesTest, FieldProblemsAreReportedAndTheRestLoads) {
    // Unlike a malformed file, a wrong field or component type does not refuse the scene; it is
    // collected in lastLoadErrors().
    ASSERT_TRUE(scenes.loadScene("Flawed"));
    world.step(0.02f);
    EXPECT_EQ(scenes.activeSceneName(), "Flawed");
    ASSERT_NE(world.find("Good"), nullptr);
    ASSERT_NE(world.find("Bad"), nullptr);
    // The Recorder stays attached although its label was given as the number 5; only that field is
    // skipped.
    EXPECT_NE(world.find("Bad")->getComponent<Recorder>(), nullptr);
    const ContentErrors& errors = scenes.lastLoadErrors();
    EXPECT_EQ(errors.size(), 2u) << errors.text();
    EXPECT_TRUE(errors.contains(R"(scenes/Flawed.json: object "Bad", component NoSuchThing: unknown component type)"));
    EXPECT_TRUE(errors.contains(R"(object "Bad", component Recorder, field label: expected a text, got 5)"));
}

TEST_F(ScenesTest, AsyncLoadWaitsForActivation) {
    ASSERT_TRUE(scenes.loadSceneNow("Start"));
    auto op = scenes.loadSceneAsync("Level");
    // Set before the first step, since an operation that is not held completes at the end of that
    // step, as the load of scene 0 below does.
    op->allowSceneActivation = false;
    EXPECT_EQ(op->progress(), 0.0f);
    EXPECT_FALSE(op->isDone());
    for (int frame = 0; frame < 4; ++frame) {
        world.step(0.02f);
        // Progress stops at 0.9 while activation is held, and repeated frames neither raise it nor
        // let the switch through.
        EXPECT_FLOAT_EQ(op->progress(), 0.9f);
        EXPECT_FALSE(op->isDone());
        EXPECT_EQ(scenes.activeSceneName(), "Start");
    }
    op->allowSceneActivation = true;
    world.step(0.02f);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(scenes.activeSceneName(), "Level");

    auto straight = scenes.loadSceneAsync(0);
    // Even without a hold, the call itself does not finish the load; it takes one step.
    EXPECT_FALSE(straight->isDone());
    world.step(0.02f);
    EXPECT_TRUE(straight->isDone());
    EXPECT_EQ(scenes.activeSceneName(), "Start");

    auto broken = scenes.loadSceneAsync("Broken");
    world.step(0.02f);
    // A failed operation also counts as done, so a caller waiting on isDone() does not wait
    // forever and has to ask failed() as well.
    EXPECT_TRUE(broken->isDone());
    EXPECT_TRUE(broken->failed());
    EXPECT_NE(broken->error().find("malformed JSON"), std::string::npos);
    EXPECT_EQ(scenes.activeSceneName(), "Start");
    auto unknown = scenes.loadSceneAsync("Nowhere");
    // A name outside the build list fails within the call, with no step in between.
    EXPECT_TRUE(unknown->isDone() && unknown->failed());
}

TEST_F(ScenesTest, ReloadRebuildsAndCallbacksFollowTheBuild) {
    EXPECT_FALSE(scenes.reloadActiveScene()) << "the start-up scene is not in the build list";
    // The id is kept because it is the only handle used to take the callback off again below.
    int id = scenes.addSceneLoaded([&](Scene& s) {
        journal.push_back("loaded " + s.name() + " with " + std::to_string(s.roots().size()) + " roots");
    });
    ASSERT_TRUE(scenes.loadSceneNow("Start"));
    Ref<Object> first = world.find("Gate");
    world.step(0.02f);
    // The callback runs after awake and enable of the new scene but before any start, which waits
    // for the step. Two recorders wake under a single root.
    EXPECT_EQ(journal, (Journal{"awake gate", "enable gate", "awake post", "enable post", "loaded Start with 1 roots",
                                "start gate", "start post", "update gate", "update post", "late gate", "late post"}));

    journal.clear();
    ASSERT_TRUE(scenes.reloadActiveScene());
    world.step(0.02f);
    // The old Gate is gone while a search by name finds one again, so the reload builds new
    // objects and does not reuse the old ones.
    EXPECT_FALSE(first);
    ASSERT_NE(world.find("Gate"), nullptr);
    // The build comes after all stages of the frame, which makes the callback's entry the last
    // one.
    EXPECT_EQ(journal.back(), "loaded Start with 1 roots");

    scenes.removeSceneLoaded(id);
    journal.clear();
    ASSERT_TRUE(scenes.loadScene(1));
    world.step(0.02f);
    EXPECT_EQ(scenes.activeSceneName(), "Level");
    // The switch to Level did happen, so a count of zero shows that the removed callback was not
    // called.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(), [](auto& s) { return s.starts_with("loaded"); }), 0);
}

}  // namespace
