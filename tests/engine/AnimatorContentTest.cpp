// Animator controllers as content: what a broken controller is told, reading and writing its JSON
// form, and the types the animator registers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "tests/support/AssetTableContext.h"
#include "tests/support/BrideController.h"

using namespace engine;
using test_support::AssetTableContext;
using test_support::brideController;

namespace {

using Type = AnimatorParameterType;
using Mode = AnimatorConditionMode;

// Each case breaks one thing in a fresh controller, and problems() must then return exactly one
// message holding the expected text. A change that makes one mistake report twice fails here as
// surely as one that stops reporting it.
TEST(AnimatorControllerProblems, NameWhatIsWrong) {
    struct Case {
        const char* name;
        // Edits the controller in place and by position: transitions[1] has to be the one leaving
        // Idle for Walk, and states[6] has to be Kiss. Reordering the lists in brideController()
        // therefore means going through these indexes again.
        std::function<void(AnimatorController&)> breakIt;
        // A fragment looked up with find(), so a case may leave out the path in front of it; the
        // first case spells the path out in full.
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"unknown target", [](auto& c) { c.layers[0].transitions[1].to = "Wlk"; },
         "layers[0].transitions[1] (Idle -> Wlk): no state \"Wlk\" to enter"},
        {"unknown source", [](auto& c) { c.layers[0].transitions[1].from = "Idel"; }, "no state \"Idel\" to leave"},
        {"unknown parameter", [](auto& c) { c.layers[0].transitions[1].conditions[0].param = "Walkng"; },
         "conditions[0]: no parameter \"Walkng\""},
        {"bool compared as a number", [](auto& c) { c.layers[0].transitions[2].conditions[0].mode = Mode::Greater; },
         "mode Greater does not fit Bool parameter \"Dancing\""},
        {"float compared for equality", [](auto& c) { c.layers[0].transitions[4].conditions[0].mode = Mode::Equals; },
         "mode Equals does not fit Float parameter \"Confidence\""},
        {"trigger mode on a bool", [](auto& c) { c.layers[0].transitions[2].conditions[0].mode = Mode::Trigger; },
         "mode Trigger does not fit Bool"},
        {"neither condition nor exit time", [](auto& c) { c.layers[0].transitions[7].hasExitTime = false; },
         "needs a condition or an exit time"},
        {"any-state on exit time alone",
         [](auto& c) { c.layers[0].transitions.push_back({.from = "Any State", .to = "Idle", .hasExitTime = true}); },
         "from the any-state needs a condition"},
        {"missing default state", [](auto& c) { c.layers[1].defaultState = "Grin"; }, "default state \"Grin\""},
        {"parameter twice", [](auto& c) { c.parameters.push_back({.name = "Level", .type = Type::Int}); },
         "parameter \"Level\" is defined twice"},
        {"state twice", [](auto& c) { c.layers[1].states.push_back({.name = "Smile"}); },
         "state \"Smile\" is defined twice"},
        {"zero length", [](auto& c) { c.layers[0].states[6].length = 0; }, "(Kiss): length must be above 0"},
        {"empty layer",
         [](auto& c) {
             // States and transitions go together: transitions left behind would name states the
             // layer no longer has, and the case allows just one problem.
             c.layers[1].states.clear();
             c.layers[1].transitions.clear();
         },
         "a layer needs at least one state"},
    };
    // The unbroken controller has to report nothing, or the count of one below would prove nothing
    // about the break.
    EXPECT_TRUE(brideController()->problems().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = brideController();
        c.breakIt(*controller);
        auto problems = controller->problems();
        // ASSERT rather than EXPECT, because the next line reads problems[0]. The message checks
        // for an empty list for the same reason.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0]);
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
}

// Shared by the two tests that follow, which pick parameters and transitions out by position.
// Dancing starts true and Level starts at 2, unlike in brideController(), where they start false
// and at 1. The last transition gives an exitTime but no hasExitTime.
const char* kBrideJson = R"({
  "$kind": "AnimatorController",
  "parameters": [
    {"name": "Walking", "type": "Trigger"},
    {"name": "Falling", "type": "Trigger"},
    {"name": "Dancing", "type": "Bool", "default": true},
    {"name": "Confidence", "type": "Float", "default": 0.5},
    {"name": "Level", "type": "Int", "default": 2}
  ],
  "layers": [{
    "name": "Base",
    "states": [{"name": "Idle"}, {"name": "Walk", "loop": true, "length": 0.8}, {"name": "Falling", "length": 1.5}],
    "defaultState": "Idle",
    "transitions": [
      {"from": "Any", "to": "Falling", "conditions": [{"param": "Falling", "mode": "Trigger"}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"param": "Walking", "mode": "Trigger"}], "duration": 0.25},
      {"from": "Falling", "to": "Idle", "exitTime": 1}
    ]
  }]
})";

// Goes the whole way from text to motion: the controller is read first, then an Animator that
// refers to it by name, and then the world is stepped to see the content take effect.
TEST(AnimatorJson, ControllerFromContentDrivesTheBride) {
    AnimatorController controller;
    controller.name = "Controllers/Bride";
    AssetTableContext ctx;
    readFields(controller, Json::parse(kBrideJson), ctx);
    ASSERT_EQ(ctx.errors, std::vector<std::string>{});
    // Transition 2 is Falling to Idle, with exitTime 1; transition 1 is Idle to Walk, which gives
    // only a condition and a duration and so must not gain an exit time.
    EXPECT_TRUE(controller.layers[0].transitions[2].hasExitTime) << "an exit time given alone counts";
    EXPECT_FALSE(controller.layers[0].transitions[1].hasExitTime);
    EXPECT_FLOAT_EQ(controller.layers[0].transitions[1].duration, 0.25f);

    World world;
    // Has to come before addComponentByName, which is given nothing but the type's name.
    registerAnimationTypes(world.types());
    auto* animator = dynamic_cast<Animator*>(world.createObject("Bride")->addComponentByName("Animator"));
    ASSERT_NE(animator, nullptr);
    // The table's key is the asset kind, a colon and the asset's name, while the JSON below gives
    // the name alone.
    ctx.assets["AnimatorController:Controllers/Bride"] = &controller;
    readFields(*animator, Json::parse(R"({"controller": "Controllers/Bride", "speed": 1.5})"), ctx);
    ASSERT_EQ(ctx.errors, std::vector<std::string>{});
    EXPECT_FLOAT_EQ(animator->speed, 1.5f);
    // No step has run yet: the defaults from the content can be read as soon as the controller is
    // assigned.
    EXPECT_TRUE(animator->getBool("Dancing"));
    EXPECT_FLOAT_EQ(animator->getFloat("Confidence"), 0.5f);
    EXPECT_EQ(animator->getInteger("Level"), 2);

    animator->setTrigger("Falling");
    world.step(0.1f);
    EXPECT_TRUE(animator->isInState(0, "Falling"));
    for (int i = 0; i < 10; ++i) world.step(0.1f);  // 1.5 s at speed 1.5: the 1.5 s state has played through
    EXPECT_TRUE(animator->isInState(0, "Idle"));
}

// Compares written forms, not the structs: read, write, read again, write again, and both texts
// must agree. A field that reading or writing dropped on both trips would slip past that, which is
// why two defaults are also checked against the source.
TEST(AnimatorJson, WrittenFormReadsBackTheSame) {
    AnimatorController first;
    AssetTableContext ctx;
    readFields(first, Json::parse(kBrideJson), ctx);
    Json written = writeFields(first, ctx);
    AnimatorController second;
    readFields(second, written, ctx);
    EXPECT_EQ(ctx.errors, std::vector<std::string>{});
    EXPECT_EQ(writeFields(second, ctx), written);
    // Index 2 is Dancing, a Bool, and index 4 is Level, an Int.
    EXPECT_EQ(written["parameters"][2]["default"], true) << "defaults are written in the parameter's own type";
    EXPECT_EQ(written["parameters"][4]["default"], 2);
}

// Only the first error is compared, so others may follow it. In the last case the condition also
// names a parameter that is never declared, yet the unknown mode has to be reported first. The
// "Run" case has nothing wrong with its fields, so it shows that reading also checks whether the
// states named by transitions exist.
TEST(AnimatorJson, BadContentGetsClearErrors) {
    struct Case {
        const char* json;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"parameters": [{"name": "Speed", "type": "Number"}]})", "parameters[0].type: unknown value \"Number\""},
        {R"({"parameters": [{"name": "Speed", "type": "Float", "default": "fast"}]})",
         "parameters[0].default: expected a number"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "lenght": 2}]}]})",
         "layers[0].states[0].lenght: unknown field"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}],
              "transitions": [{"from": "Idle", "to": "Run", "exitTime": 1}]}]})",
         "no state \"Run\" to enter"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}],
              "transitions": [{"from": "Any", "to": "Idle", "conditions": [{"param": "Go", "mode": "Sometimes"}]}]}]})",
         "mode: unknown value \"Sometimes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        AnimatorController controller;
        // A new context for each case, since errors collect in it and errors[0] must belong to
        // this case.
        AssetTableContext ctx;
        readFields(controller, Json::parse(c.json), ctx);
        ASSERT_FALSE(ctx.errors.empty());
        EXPECT_NE(ctx.errors[0].find(c.error), std::string::npos) << ctx.errors[0];
    }
}

// Uses a bare TypeRegistry with no world around it; the asset that is created has to name the same
// kind it was registered under.
TEST(AnimatorTypes, RegisterTheComponentAndTheAssetKind) {
    TypeRegistry types;
    registerAnimationTypes(types);
    EXPECT_TRUE(types.has("Animator"));
    auto asset = types.createAsset("AnimatorController");
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->kind(), "AnimatorController");
}

}  // namespace
