// Animator controllers as the game drives them: parameters move states, triggers are consumed once,
// exit times hand over to the next state, and mistakes in names warn instead of crashing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "tests/support/BrideController.h"

using namespace engine;
using test_support::brideController;

namespace {

// A bride in the given world, driven by the controller.
Animator* brideIn(World& world, AnimatorController* controller) {
    Animator* a = world.createObject("Bride")->addComponent<Animator>();
    // A plain pointer: the caller keeps the controller, which lets one controller serve many
    // worlds in the tables below.
    a->controller = controller;
    return a;
}

// An empty fragment is found in every line, so passing "" counts all warnings.
int warningsMentioning(const World& world, const std::string& fragment) {
    int n = 0;
    // The cast is there to call log() through a const reference; the lines are only read.
    for (auto& line : const_cast<World&>(world).log().lines())
        if (line.level == LogLevel::Warning && line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

// GoogleTest builds a new fixture for each test, so a test may edit the controller or destroy the
// bride without touching the next one.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        animator = bride->addComponent<Animator>();
        animator->controller = controller.get();
    }
    void frame(float seconds = 0.1f) { world.step(seconds); }

    // Has to stay ahead of bride, whose initializer creates the object in this world; members are
    // initialised in the order they are declared.
    World world;
    std::unique_ptr<AnimatorController> controller = brideController();
    Object* bride = world.createObject("Bride");
    Animator* animator = nullptr;
};

// Each case sets up an animator, steps a new world a given number of frames and checks the Base
// layer's state. Confidence starts at 0.5, between the thresholds 0.2 and 0.8, so a case that
// leaves it alone takes neither the Proud nor the Sad transition.
TEST(AnimatorConditions, MoveTheStateMachine) {
    struct Case {
        const char* name;
        // Runs before the first frame. Where it calls play(), that picks the state whose outgoing
        // transitions are being tried.
        std::function<void(Animator&)> drive;
        // Steps of 0.1 s. Cases that expect no move run two or three of them, so that a move
        // coming one frame late is caught too.
        int frames;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"nothing set stays in the default state", [](Animator&) {}, 3, "Idle"},
        {"trigger leaves Idle", [](Animator& a) { a.setTrigger("Walking"); }, 1, "Walk"},
        {"bool true",
         [](Animator& a) {
             a.play("Walk");
             a.setBool("Dancing", true);
         },
         1, "Dance"},
        {"bool false (its default) leads back", [](Animator& a) { a.play("Dance"); }, 1, "Walk"},
        {"bool kept true holds the state",
         [](Animator& a) {
             // Dancing must be true to stay here: the case above shows that its default of false
             // leads from Dance back to Walk within one frame.
             a.play("Dance");
             a.setBool("Dancing", true);
         },
         3, "Dance"},
        {"float above threshold",
         [](Animator& a) {
             a.play("Walk");
             a.setFloat("Confidence", 0.9f);
         },
         1, "Proud"},
        {"float below threshold",
         [](Animator& a) {
             a.play("Walk");
             a.setFloat("Confidence", 0.1f);
         },
         1, "Sad"},
        {"float at the upper threshold is not above",
         [](Animator& a) {
             // Greater is strict, so exactly 0.8 stays in Walk, where 0.9 above went to Proud.
             a.play("Walk");
             a.setFloat("Confidence", 0.8f);
         },
         2, "Walk"},
        {"float at the lower threshold is not below",
         [](Animator& a) {
             // Less is strict as well: exactly 0.2 stays, where 0.1 went to Sad.
             a.play("Walk");
             a.setFloat("Confidence", 0.2f);
         },
         2, "Walk"},
        {"int equals", [](Animator& a) { a.setInteger("Level", 3); }, 1, "Stairs"},
        {"int not equal", [](Animator& a) { a.setInteger("Level", 4); }, 2, "Idle"},
        {"any-state trigger from the default state", [](Animator& a) { a.setTrigger("Falling"); }, 1, "Falling"},
        {"any-state goes before the state's own transitions",
         [](Animator& a) {
             // Two transitions are ready, Walk to Proud through Confidence and any-state to
             // Falling through the trigger. Falling has to win.
             a.play("Walk");
             a.setFloat("Confidence", 0.9f);
             a.setTrigger("Falling");
         },
         1, "Falling"},
        {"the first listed of two ready transitions wins",
         [](Animator& a) {
             // Both Proud and Dance are ready from Walk, and the order of the controller's
             // transition list decides. Swapping those two entries in brideController() would turn
             // this result into Proud.
             a.play("Walk");
             a.setFloat("Confidence", 0.9f);
             a.setBool("Dancing", true);
         },
         1, "Dance"},
        {"one transition per frame",
         [](Animator& a) {
             // Once Walk is entered, its way on to Dance is already open, but it has to wait for
             // the next frame. The case after this one has the same setup with one more frame and
             // ends in Dance.
             a.setTrigger("Walking");
             a.setBool("Dancing", true);
         },
         1, "Walk"},
        {"and the next one on the next frame",
         [](Animator& a) {
             a.setTrigger("Walking");
             a.setBool("Dancing", true);
         },
         2, "Dance"},
    };
    // One controller serves all cases because current states and parameter values belong to the
    // animator, which is new each time along with its world.
    auto controller = brideController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Animator* a = brideIn(world, controller.get());
        c.drive(*a);
        for (int i = 0; i < c.frames; ++i) world.step(0.1f);
        EXPECT_EQ(a->currentStateName(0), c.expected);
        // Correct use must leave the log without a single warning.
        EXPECT_EQ(warningsMentioning(world, ""), 0);
    }
}

// A state machine that found nothing to do is not asked again until something changes; every kind
// of change after a still stretch must still move it, in the frame after the change.
TEST(AnimatorConditions, AChangeAfterStillFramesMovesTheStateMachine) {
    struct Case {
        const char* name;
        // before runs ahead of five still frames and change after them; a single frame later the
        // expected state must have been reached.
        std::function<void(Animator&)> before, change;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"trigger", [](Animator&) {}, [](Animator& a) { a.setTrigger("Walking"); }, "Walk"},
        {"bool", [](Animator& a) { a.play("Walk"); }, [](Animator& a) { a.setBool("Dancing", true); }, "Dance"},
        {"bool back to its value before",
         [](Animator& a) {
             // Dancing holds the bride in Dance through the still frames; setting it back to false
             // is then the change that has to be noticed.
             a.play("Dance");
             a.setBool("Dancing", true);
         },
         [](Animator& a) { a.setBool("Dancing", false); }, "Walk"},
        {"float", [](Animator& a) { a.play("Walk"); }, [](Animator& a) { a.setFloat("Confidence", 0.9f); }, "Proud"},
        {"int", [](Animator&) {}, [](Animator& a) { a.setInteger("Level", 3); }, "Stairs"},
        {"a trigger reset, then set again",
         [](Animator& a) {
             // Set and reset before any frame runs, so the five frames see no trigger and stay in
             // Idle.
             a.setTrigger("Walking");
             a.resetTrigger("Walking");
         },
         [](Animator& a) { a.setTrigger("Walking"); }, "Walk"},
        // The parameters stay as they were: only the state is new.
        {"played into a state whose condition already holds", [](Animator& a) { a.setFloat("Confidence", 0.9f); },
         [](Animator& a) { a.play("Walk"); }, "Proud"},
        {"a parameter set to what it holds changes nothing", [](Animator& a) { a.setFloat("Confidence", 0.5f); },
         [](Animator& a) { a.setFloat("Confidence", 0.5f); }, "Idle"},
    };
    auto controller = brideController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Animator* a = brideIn(world, controller.get());
        c.before(*a);
        // Gives the state machine time to settle and stop asking; with no frames here the test
        // would only repeat the one above.
        for (int i = 0; i < 5; ++i) world.step(0.1f);
        // Kept for the failure message alone.
        std::string still = a->currentStateName(0);
        c.change(*a);
        // Just one step, since a change noticed a frame later is already a failure.
        world.step(0.1f);
        EXPECT_EQ(a->currentStateName(0), c.expected) << "still in " << still << " before the change";
    }
}

TEST_F(AnimatorTest, TriggerFallingMovesTheBrideToFalling) {
    animator->setTrigger("Falling");
    EXPECT_TRUE(animator->isInState(0, "Idle")) << "nothing moves before the frame is evaluated";
    frame();
    EXPECT_TRUE(animator->isInState(0, "Falling"));
}

// Kiss lasts 2 s. Six frames of 0.25 s make 1.5 s, or 0.75 of it; the seventh reaches 0.875 and
// the eighth exactly 1, where the transition fires. Quarter seconds have no rounding error in
// binary, so the exact hit is a fair demand.
TEST_F(AnimatorTest, ExitTimeHandsOverOnceTheStateHasPlayedThrough) {
    animator->play("Kiss");  // two seconds long
    for (int i = 0; i < 6; ++i) frame(0.25f);
    EXPECT_EQ(animator->currentStateName(0), "Kiss");
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.75f);
    frame(0.25f);
    EXPECT_EQ(animator->currentStateName(0), "Kiss");
    frame(0.25f);
    EXPECT_EQ(animator->currentStateName(0), "Idle") << "exactly two seconds reach the exit time of 1";
    // The new state starts at 0 in the frame that enters it.
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.0f);

    animator->play("Kiss");
    // At speed 2 a frame of 0.25 s counts as 0.5 s, a quarter of the 2 s clip.
    animator->speed = 2;
    frame(0.25f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.25f) << "the animator's speed scales the state's clock";
    world.time().setTimeScale(0);
    frame(0.25f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.25f) << "a paused game holds the animation";
    world.time().setTimeScale(1);
    // Three more frames add 0.25 each to the 0.25 held through the pause and reach 1.
    for (int i = 0; i < 3; ++i) frame(0.25f);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
}

// Neither 0.1 nor 0.9 is exact in binary, so a clock that adds up small steps may end just below
// the length. Ten frames of 0.1 s at speed 0.9 make 0.9 s, and the exit must come on the tenth
// frame, not on an eleventh.
TEST_F(AnimatorTest, ExitTimeIsExactOverManySmallFrames) {
    controller->layers[0].states[6].length = 0.9f;
    controller->layers[0].states[6].speed = 0.9f;
    // Follows the edits to the controller and comes before play(), because rebind() puts the
    // layers back in their default states.
    animator->rebind();
    animator->play("Kiss");
    for (int i = 0; i < 9; ++i) frame(0.1f);  // 0.81 s of clip: one step short of its 0.9 s
    EXPECT_EQ(animator->currentStateName(0), "Kiss");
    frame(0.1f);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
}

// Ten frames of 0.25 s give 2.5, so the count keeps the whole rounds played instead of wrapping to
// 0.5.
TEST_F(AnimatorTest, LoopingStateKeepsCountingPastOne) {
    animator->play("Walk");
    for (int i = 0; i < 10; ++i) frame(0.25f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 2.5f);
    EXPECT_EQ(animator->currentStateName(0), "Walk");
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    animator->setTrigger("Walking");
    frame();
    ASSERT_EQ(animator->currentStateName(0), "Walk");
    // getBool() also reads triggers: true while one is waiting, false once a transition has used
    // it.
    EXPECT_FALSE(animator->getBool("Walking"));
    // Returns to the state whose transition used the trigger; if it were still set, the next frame
    // would lead to Walk again.
    animator->play("Idle");
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Idle") << "a consumed trigger does not fire again";
}

TEST_F(AnimatorTest, UnusedTriggerStaysSetUntilUsedOrReset) {
    animator->play("Dance");
    // Without this, the default of false would take the bride out of Dance, and the trigger could
    // not be seen waiting there.
    animator->setBool("Dancing", true);
    animator->setTrigger("Walking");  // Dance has no transition on it
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(animator->currentStateName(0), "Dance");
    EXPECT_TRUE(animator->getBool("Walking"));
    // Idle does have a transition on Walking, so the trigger left over from Dance fires in the
    // next frame.
    animator->play("Idle");
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Walk");

    animator->play("Idle");
    animator->setTrigger("Walking");
    animator->resetTrigger("Walking");
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Idle");
}

// The two frames of 0.25 s and the one of 0.1 s must add up to 0.6. A restart by the any-state
// transition would show as 0 instead.
TEST_F(AnimatorTest, AnyStateDoesNotRestartTheStateItLeadsTo) {
    animator->play("Falling");
    frame(0.25f);
    frame(0.25f);
    animator->setTrigger("Falling");
    frame(0.1f);
    EXPECT_EQ(animator->currentStateName(0), "Falling");
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.6f);
    EXPECT_TRUE(animator->getBool("Falling")) << "a transition that did not fire leaves the trigger set";

    // Transition 0 is the any-state one into Falling. Allowed to lead to itself, it takes the
    // state from 0.5 back to 0 and uses up the trigger.
    controller->layers[0].transitions[0].canTransitionToSelf = true;
    animator->rebind();
    animator->play("Falling", 0, 0.5f);
    animator->setTrigger("Falling");
    frame(0.1f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.0f) << "allowed to itself, the state starts over";
    EXPECT_FALSE(animator->getBool("Falling"));
}

// Moves something of each kind away from its default first: a value of each parameter type, a
// layer weight, and the state of both layers. Anything new that an animator remembers while
// running belongs in this list as well.
TEST_F(AnimatorTest, RebindGoesBackToDefaults) {
    animator->setFloat("Confidence", 0.95f);
    animator->setBool("Dancing", true);
    animator->setInteger("Level", 7);
    animator->setTrigger("Falling");
    animator->setLayerWeight(1, 0.7f);
    animator->play("Dance", 0, 0.4f);
    animator->play("Smile", 1);

    animator->rebind();
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    EXPECT_EQ(animator->currentStateName(1), "Idle");
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.0f);
    EXPECT_FLOAT_EQ(animator->getFloat("Confidence"), 0.5f);
    EXPECT_FALSE(animator->getBool("Dancing"));
    EXPECT_EQ(animator->getInteger("Level"), 1);
    EXPECT_FALSE(animator->getBool("Falling"));
    EXPECT_FLOAT_EQ(animator->getLayerWeight(1), 0.0f);
}

// Neither rebind() nor a frame comes between the assignment and the checks, so the getters
// themselves must notice that the controller has changed.
TEST_F(AnimatorTest, AssigningAnotherControllerStartsFromItsDefaults) {
    animator->setFloat("Confidence", 0.95f);
    auto other = brideController();
    other->name = "Controllers/Groom";
    // Parameter 3 is Confidence; 0.25 differs both from the old default of 0.5 and from the 0.95
    // set above, so a value carried over would show.
    other->parameters[3].defaultFloat = 0.25f;
    other->layers[0].defaultState = "Walk";
    animator->controller = other.get();
    EXPECT_EQ(animator->currentStateName(0), "Walk");
    EXPECT_FLOAT_EQ(animator->getFloat("Confidence"), 0.25f);

    // Destroys the controller while the animator still refers to it. The queries that follow must
    // then answer as if there were no layers.
    other.reset();
    EXPECT_EQ(animator->currentStateName(0), "") << "a controller that went away leaves nothing behind";
    EXPECT_EQ(animator->layerCount(), 0);
}

// Weights are held between 0 and 1: 2 becomes 1 and -1 becomes 0. Base starts at weight 1 and Face
// at 0, and an unknown layer name gives the index -1.
TEST_F(AnimatorTest, LayersHaveWeightsAndRunOnTheirOwn) {
    EXPECT_EQ(animator->layerCount(), 2);
    EXPECT_EQ(animator->layerIndex("Face"), 1);
    EXPECT_EQ(animator->layerIndex("Hair"), -1);
    EXPECT_FLOAT_EQ(animator->getLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(animator->getLayerWeight(1), 0.0f);
    animator->setLayerWeight(1, 0.3f);
    EXPECT_FLOAT_EQ(animator->getLayerWeight(1), 0.3f);
    animator->setLayerWeight(1, 2.0f);
    EXPECT_FLOAT_EQ(animator->getLayerWeight(1), 1.0f);
    animator->setLayerWeight(0, -1.0f);
    EXPECT_FLOAT_EQ(animator->getLayerWeight(0), 0.0f);

    animator->setFloat("Confidence", 0.9f);  // only the face has a transition on it out of Idle
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    EXPECT_EQ(animator->currentStateName(1), "Smile");
}

// Layer -1, which is also what leaving the argument out amounts to, plays the state in every layer
// that has it and leaves the others where they are. Naming a layer that lacks the state changes
// nothing and warns.
TEST_F(AnimatorTest, PlayByNameOnOneLayerOrAll) {
    animator->play("Smile", 1);
    EXPECT_EQ(animator->currentStateName(1), "Smile");
    EXPECT_EQ(animator->currentStateName(0), "Idle");

    animator->play("Walk", -1, 0.25f);  // only Base has it
    EXPECT_EQ(animator->currentStateName(0), "Walk");
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.25f);
    EXPECT_EQ(animator->currentStateName(1), "Smile");

    animator->play("Idle");  // both have it
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    EXPECT_EQ(animator->currentStateName(1), "Idle");

    animator->play("Smile", 0);
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    EXPECT_EQ(warningsMentioning(world, "no state \"Smile\" in layer \"Base\""), 1);
}

// Each wrong call is made twice with a frame after it and may warn only once, so a mistake
// repeated by the game does not flood the log. Getters answer 0, false or an empty string.
TEST_F(AnimatorTest, UnknownNamesWarnOnceAndChangeNothing) {
    struct Case {
        std::string warning;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"no parameter \"Walkin\"", [&] { animator->setTrigger("Walkin"); }},
        {"no parameter \"Confidnce\"", [&] { EXPECT_EQ(animator->getFloat("Confidnce"), 0.0f); }},
        {"setFloat on parameter \"Dancing\", which is a Bool", [&] { animator->setFloat("Dancing", 1); }},
        {"getInteger on parameter \"Confidence\", which is a Float",
         [&] { EXPECT_EQ(animator->getInteger("Confidence"), 0); }},
        {"no state \"Flying\" in any layer", [&] { animator->play("Flying"); }},
        {"no state \"Idel\" in layer \"Base\"", [&] { EXPECT_FALSE(animator->isInState(0, "Idel")); }},
        {"no layer 5", [&] { EXPECT_EQ(animator->getLayerWeight(5), 0.0f); }},
        {"no layer -2", [&] { EXPECT_EQ(animator->currentStateName(-2), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        c.call();
        c.call();
        frame();
        EXPECT_EQ(warningsMentioning(world, c.warning), 1);
    }
    // After all the wrong calls the state and the values are still the defaults; setFloat() on the
    // Bool, for one, must not have turned Dancing on.
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    EXPECT_FLOAT_EQ(animator->getFloat("Confidence"), 0.5f);
    EXPECT_FALSE(animator->getBool("Dancing"));
}

// Setting the trigger and the float share one warning; play(), currentStateName() and isInState()
// share the other.
TEST_F(AnimatorTest, WithoutAControllerEverythingIsAQuietNo) {
    animator->controller = nullptr;
    animator->setTrigger("Walking");
    animator->setFloat("Confidence", 1);
    animator->play("Walk");
    frame();
    EXPECT_EQ(animator->currentStateName(0), "");
    EXPECT_FALSE(animator->isInState(0, "Walk"));
    EXPECT_EQ(warningsMentioning(world, "no controller assigned"), 2) << "one for parameters, one for layers";
}

// A trigger set while the component is disabled is kept, and it fires in the first frame after
// enabling. Hiding the object stops the clock too: only the frame after it is shown counts, 0.25 s
// of the 2 s Kiss, or 0.125.
TEST_F(AnimatorTest, DisabledOrHiddenAnimatorHoldsItsState) {
    animator->setEnabled(false);
    animator->setTrigger("Walking");
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    animator->setEnabled(true);
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Walk");

    animator->play("Kiss");
    bride->setActive(false);
    frame(0.25f);
    bride->setActive(true);
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.0f);
    frame(0.25f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(0), 0.125f);
}

// Both animators use the same controller, so destroying one must not disturb what the other reads
// from it. The fixture's bride and animator must not be used after the destroy.
TEST_F(AnimatorTest, DestroyingAnAnimatorLeavesTheOthersRunning) {
    Animator* groom = world.createObject("Groom")->addComponent<Animator>();
    groom->controller = controller.get();
    world.destroy(bride);
    groom->setTrigger("Walking");
    frame();
    frame();
    EXPECT_EQ(world.find("Bride"), nullptr);
    EXPECT_EQ(groom->currentStateName(0), "Walk");
}

// No frame is stepped: the snapshot has to show what was just set. Triggers appear as booleans
// next to the other parameters, keyed by name.
TEST_F(AnimatorTest, SnapshotShowsStatesAndParameters) {
    animator->play("Walk", 0, 0.5f);
    animator->setInteger("Level", 2);
    Json s = animator->snapshot();
    EXPECT_EQ(s["controller"], "Controllers/Bride");
    EXPECT_EQ(s["layers"][0]["state"], "Walk");
    EXPECT_EQ(s["layers"][0]["normalizedTime"], 0.5);
    EXPECT_EQ(s["layers"][1]["weight"], 0.0);
    EXPECT_EQ(s["parameters"], Json::parse(R"({"Walking":false,"Falling":false,"Dancing":false,
                                               "Confidence":0.5,"Level":2})"));
}

// Two rebinds must still give one warning for each broken part. The only way from Idle on Walking
// has lost its target, so that trigger moves nothing, while the any-state transition to Falling
// still works.
TEST_F(AnimatorTest, BrokenPartsAreWarnedOnceAndSkipped) {
    controller->layers[0].transitions[1].to = "Wlk";
    controller->layers[0].transitions[2].conditions[0].param = "Dansing";
    animator->rebind();
    animator->rebind();
    EXPECT_EQ(warningsMentioning(world, "controller \"Controllers/Bride\": layers[0].transitions[1]"), 1);
    EXPECT_EQ(warningsMentioning(world, "no parameter \"Dansing\""), 1);

    animator->setTrigger("Walking");
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Idle");
    animator->setTrigger("Falling");
    frame();
    EXPECT_EQ(animator->currentStateName(0), "Falling") << "the rest of the controller still works";
}

}  // namespace
