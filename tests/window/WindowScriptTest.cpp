// Scripts that drive a windowed session: the scenario file's input steps, frame by frame.
#include <gtest/gtest.h>

#include "app/WindowPlay.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"

using namespace engine;
using app::WindowScript;

TEST(WindowScript, ReadsTheScenarioFileFields) {
    std::string error;
    // Ten steps are written here but nine are kept, so those after the dump move up one: the
    // wait_until, seventh in the text, is steps[5].
    auto s = WindowScript::parse(R"({"seed": 7, "frame": 0.02, "start": "gameplay", "store": {"LevelNo": 3},
        "steps": [{"wait": 1}, {"press": [0.5, 0.4]}, {"drag": 0.1, "seconds": 0.5}, {"release": true},
                  {"dump": "run"}, {"key": "PageUp"}, {"wait_until": "running", "timeout": 5},
                  {"click": "GameManager.Next"}, {"button": "Canvas/Play"}, {"tap": [0.1, 0.9]}]})",
                                 error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->seed, 7u);
    EXPECT_DOUBLE_EQ(s->frame, 0.02);
    EXPECT_EQ(s->start, "gameplay");
    ASSERT_EQ(s->steps.size(), 9u);  // the dump writes nothing in a window
    EXPECT_EQ(s->steps[2].kind, "drag");
    EXPECT_DOUBLE_EQ(s->steps[2].amount, 0.1);
    // A wait_until keeps its condition in text and its timeout in seconds, the field that holds a
    // drag's duration.
    EXPECT_EQ(s->steps[5].text, "running");
    EXPECT_DOUBLE_EQ(s->steps[5].seconds, 5);

    // An empty object is a valid script; fields left out take their defaults.
    auto defaults = WindowScript::parse("{}", error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->start, "splash");
    EXPECT_EQ(defaults->seed, 1u);
}

TEST(WindowScript, BadScriptsSayWhichStepIsWrong) {
    // Each text is paired with a piece of the error it must give. Steps are counted from 1 in the
    // messages, so the second entry of the array is "step 2". Names must match exactly ("Pgup" is
    // no key), 1 does not pass for true, and "near:" without an object name is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"seed\": -1}", "\"seed\""},
        {"{\"frame\": 0}", "\"frame\""},
        {"{\"start\": \"menu\"}", "\"start\""},
        {"{\"steps\": {}}", "\"steps\""},
        {"{\"steps\": [{\"wait\": 1}, {\"jump\": 1}]}", "step 2: unknown step \"jump\""},
        {"{\"steps\": [{\"press\": [2, 0.5]}]}", "step 1: \"press\" needs [x, y]"},
        {"{\"steps\": [{\"wait\": -1}]}", "step 1: \"wait\""},
        {"{\"steps\": [{\"key\": \"Pgup\"}]}", "step 1: \"key\""},
        {"{\"steps\": [{\"wait_until\": \"later\"}]}", "step 1: \"wait_until\" knows"},
        {"{\"steps\": [3]}", "step 1: must be an object"},
        {"{\"steps\": [{\"fail\": 3}]}", "step 1: \"fail\" needs the reason"},
        {"{\"steps\": [{\"fail\": \"Fell\", \"revive\": 1}]}", "step 1: \"revive\" must be true or false"},
        {"{\"steps\": [{\"network\": \"off\"}]}", "step 1: \"network\" needs true"},
        {"{\"steps\": [{\"add_fat\": \"lots\"}]}", "step 1: \"add_fat\" needs a number"},
        {"{\"steps\": [{\"wait_until\": \"near:\"}]}", "step 1: \"wait_until\" knows"},
        {"{\"device\": [1]}", "\"device\": must be an object"},
        {"{\"device\": {\"memory_mb\": 0}}", "\"memory_mb\" must be a whole number"},
        {"{\"device\": {\"battery\": 2}}", "\"battery\" must be a level"},
        {"{\"device\": {\"online\": 1}}", "\"online\" must be true or false"},
        {"{\"device\": {\"gpu\": 1}}", "unknown fact \"gpu\""},
    };
    for (auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(WindowScript::parse(text, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
    }
}

TEST(WindowScript, StepsBecomeTouchesOverTheirFrames) {
    std::string error;
    // At 0.1 s a frame the wait takes frames 1 and 2, the press and the first of three drag moves
    // land in frame 3, the other moves in 4 and 5, and the release in 6.
    auto s = WindowScript::parse(
        R"({"steps": [{"wait": 0.2}, {"press": [0.5, 0.25]}, {"drag": 0.1, "seconds": 0.3}, {"release": true}]})",
        error);
    ASSERT_TRUE(s) << error;
    World world;
    auto& input = world.system<Input>();
    // Script positions are shares of the screen, so the press at [0.5, 0.25] lands on (500, 500)
    // and a drag of 0.1 covers 100 pixels, a third of it in each frame.
    world.system<UISystem>().setScreenSize(1000, 2000);
    const double frame = 0.1;
    // The script goes first, so the input it gives belongs to the frame that the world then steps;
    // the checks read it after the step.
    auto step = [&] {
        s->beforeFrame(world, frame);
        world.step(static_cast<float>(frame));
    };
    step();
    step();
    EXPECT_EQ(input.touchCount(), 0);  // still waiting
    step();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    // As in the scenario runner, the drag's first move lands in the frame of the press.
    EXPECT_NEAR(input.getTouch(0).position.x, 500 + 100.0 / 3, 1e-3);
    EXPECT_FLOAT_EQ(input.getTouch(0).position.y, 500);
    for (int i = 0; i < 2; ++i) step();
    EXPECT_NEAR(input.getTouch(0).position.x, 600, 1e-3);  // a tenth of the width, spread over the frames
    step();
    // The lifted finger is still listed in the frame of its release, with the phase Ended.
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(s->finished());
}

TEST(WindowScript, WaitUntilGivesUpAfterItsTimeout) {
    std::string error;
    // No scene of this name exists in the empty world, so only the timeout can end the wait. At
    // 0.1 s a frame, 0.25 s runs out well within the five frames allowed.
    auto s = WindowScript::parse(R"({"steps": [{"wait_until": "scene:Nowhere", "timeout": 0.25}, {"key": "Escape"}]})",
                                 error);
    ASSERT_TRUE(s) << error;
    World world;
    // Stopping at the first finished frame matters: the key press is checked below as news of that
    // frame, and a further step could make it old.
    for (int i = 0; i < 5 && !s->finished(); ++i) {
        s->beforeFrame(world, 0.1);
        world.step(0.1f);
    }
    EXPECT_TRUE(s->finished());
    EXPECT_TRUE(world.system<Input>().getKeyDown("Escape"));  // the step after the wait ran in the same frame
    bool told = false;
    // Giving up must not be silent: some log line has to name the condition that never came.
    for (auto& line : world.log().lines()) told = told || line.text.find("scene:Nowhere") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST(WindowScript, DeviceFactsNetworkAndLowMemoryReachThePlatform) {
    std::string error;
    auto s = WindowScript::parse(R"({"device": {"memory_mb": 1024, "cpus": 2, "battery": 0.1, "language": "German"},
        "steps": [{"network": false}, {"low_memory": true}, {"wait": 0.1}, {"network": true}]})",
                                 error);
    ASSERT_TRUE(s) << error;
    World world;
    auto& platform = world.system<Platform>();
    FakeDevice* device = platform.fakeDevice();
    ASSERT_NE(device, nullptr);
    // The device facts are applied by their own call, before the first frame, and not by
    // beforeFrame.
    s->applyDevice(world);
    EXPECT_EQ(device->profile.systemMemoryMB, 1024);
    EXPECT_EQ(device->profile.processorCount, 2);
    EXPECT_FLOAT_EQ(device->profile.batteryLevel, 0.1f);
    EXPECT_EQ(device->profile.batteryStatus, BatteryStatus::Discharging);  // a level without a state is not charging
    int warnings = 0;
    // Registered before the first frame, because the low_memory step already runs in it.
    platform.onLowMemory([&] { ++warnings; });
    // Steps that take no time run one after another in a single call: the network goes off and the
    // memory warning is sent before the wait holds the script.
    s->beforeFrame(world, 0.1);
    EXPECT_EQ(device->profile.internetReachability, NetworkReachability::NotReachable);
    EXPECT_EQ(warnings, 1);
    world.step(0.1f);
    // The wait of 0.1 s is over, so the network comes back in this frame. The warning count stays
    // at 1, as a finished step is not run again.
    s->beforeFrame(world, 0.1);
    EXPECT_TRUE(s->finished());
    EXPECT_EQ(device->profile.internetReachability, NetworkReachability::ViaLocalArea);
    EXPECT_EQ(warnings, 1);
}

TEST(WindowScript, NearWaitsUntilTheBrideIsAMetreShortOfTheNamedObject) {
    std::string error;
    auto s = WindowScript::parse(R"({"steps": [{"wait_until": "near:GlassWall", "timeout": 10}, {"key": "Escape"}]})",
                                 error);
    ASSERT_TRUE(s) << error;
    World world;
    Object* bride = world.createObject("Runner");
    // The script's "GlassWall" is only part of this object's name, and that is enough to match.
    world.createObject("Obst01_GlassWall")->transform().setPosition({0, 0, 5});
    // Its name matches too. A check for "bride no more than a metre short" alone would be met by
    // it at once, since 0 is already beyond -3 - 1.
    world.createObject("GlassWallBehind")->transform().setPosition({0, 0, -3});  // passed long ago: not near
    // The wall stands at 5, so the wait ends at z = 4: at 3.9 the bride is still 1.1 short, at 4.1
    // only 0.9.
    for (float z : {0.0f, 3.9f}) {
        bride->transform().setPosition({0, 0, z});
        s->beforeFrame(world, 0.1);
        EXPECT_FALSE(s->finished()) << z;
    }
    bride->transform().setPosition({0, 0, 4.1f});
    s->beforeFrame(world, 0.1);
    EXPECT_TRUE(s->finished());
}
