// The small screen and scenery helpers: balance counters catch up at the next physics step, button
// and panel animations, swinging and pulsing decorations, delayed showing, the authoring aids and
// the development aids, each told by what it does to its own object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "device/AnimationControll.h"
#include "device/BtnClickAnim.h"
#include "device/DevelopmentAids.h"
#include "device/LampRot.h"
#include "device/UIUpdate.h"
#include "device/scaleEffect.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Puts small helpers on freshly made objects, sets their public fields, moves time on by stepping
// the world and reads back text, positions, scales, animator states or log lines. What a helper
// needs, such as a picture, a button or an animator controller, is made by hand, and fields are
// filled after the component is added but before the frame or handler that uses them. Some tests
// call the enable and pointer handlers directly. Delays are checked shortly before and shortly
// after they run out.
constexpr float kFrame = 1.0f / 60.0f;

class ScreenHelpersTest : public SessionTest {
protected:
    void SetUp() override { startSession(5); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(kFrame);
    }
    // Rounds to whole frames, so 0.25 s is 15 frames and 0.12 s, which is 7.2 frames, is 7.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }
};

TEST_F(ScreenHelpersTest, ACounterShowsAJumpAtTheNextPhysicsStep) {
    GameData::Coins(40);
    GameData::Score(7);
    struct Case {
        UIUpdate::textEnum type;
        const char* shown;
        const char* after;
    };
    // Both counters see the same jump in coins. The score counter must stay at 7, which shows that
    // each follows its own balance.
    for (Case c : {Case{UIUpdate::textEnum::coins, "40", "240"}, Case{UIUpdate::textEnum::Score, "7", "7"}}) {
        Object* o = world->createObject("Counter");
        auto* text = o->addComponent<Text>();
        auto* counter = o->addComponent<UIUpdate>();
        counter->TextType = c.type;
        // Called by hand because the type was set after the component was added; this shows the
        // chosen balance without waiting for a step.
        counter->onEnable();
        EXPECT_EQ(text->text, c.shown);
        GameData::Coins(240);
        EXPECT_EQ(text->text, c.shown) << "nothing before the next physics step";
        world->step(0.02f);
        EXPECT_EQ(text->text, c.after);
        // Puts the coins back so that the next case starts from the same balance, and destroys
        // this counter so that it takes no part there.
        GameData::Coins(40);
        world->step(0.02f);
        world->destroyImmediate(o);
    }
}

TEST_F(ScreenHelpersTest, AClickPlaysThePanelAnimationThenRunsTheFollowUpUnlessDisabled) {
    Object* panel = world->createObject("Panel");
    panel->addComponent<RectTransform>();
    panel->addComponent<UIImage>();
    auto* button = panel->addComponent<Button>();
    auto controller = std::make_unique<AnimatorController>();
    controller->layers = {
        AnimatorLayer{.name = "Base", .states = {{.name = "Idle"}, {.name = "Close"}, {.name = "Pressed"}}}};
    auto* anim = panel->addComponent<Animator>();
    anim->controller = controller.get();
    auto* ctl = panel->addComponent<AnimationControll>();
    Object* target = world->createObject("Target");
    auto* followUp = target->addComponent<Probability>();
    // Serves as a follow-up that can be observed: GetValue writes to the log, so a growing line
    // count shows that it ran. With a single weight it has one possible pick.
    followUp->Array = {1};
    ctl->OnDelayClick.push_back({followUp, "GetValue", {}});
    frames(1);
    button->click();
    EXPECT_EQ(anim->currentStateName(0), "Close");
    size_t lines = world->log().lines().size();
    seconds(0.25f);
    // The delay ends between the two checks, after 0.25 s and before 0.35 s, while the Close
    // animation has started with the click itself.
    EXPECT_EQ(world->log().lines().size(), lines) << "the follow-up waits for the delay";
    seconds(0.1f);
    EXPECT_GT(world->log().lines().size(), lines);

    // Disabled meanwhile: the pending follow-up is dropped.
    button->click();
    ctl->setEnabled(false);
    // Counted after the click and the disabling, so that lines those two may write are not taken
    // for the follow-up.
    lines = world->log().lines().size();
    seconds(0.5f);
    EXPECT_EQ(world->log().lines().size(), lines);

    // With no button anywhere nothing is wired, but CloseOnly still plays.
    Object* bare = world->createObject("Bare");
    auto* bareAnim = bare->addComponent<Animator>();
    bareAnim->controller = controller.get();
    auto* bareCtl = bare->addComponent<AnimationControll>();
    bareCtl->Anim = AnimationControll::animTypes::Pressed;
    frames(1);
    // Still Idle after a frame: having the component does not play the animation, it takes the
    // click or the direct call below.
    EXPECT_EQ(bareAnim->currentStateName(0), "Idle");
    bareCtl->CloseOnly();
    EXPECT_EQ(bareAnim->currentStateName(0), "Pressed");
}

TEST_F(ScreenHelpersTest, ButtonsSinkWhileHeldAndMenuButtonsSlideIn) {
    Object* btn = world->createObject("Btn");
    auto* picture = btn->addComponent<RectTransform>();
    picture->anchoredPosition = {0, 20};
    auto* sink = btn->addComponent<BtnClickAnim>();
    sink->BtnImg = picture;
    sink->val = 5;
    // Has to follow the setting of BtnImg, because this is where the picture's resting height of
    // 20 is stored for the release to return to.
    sink->onEnable();
    EXPECT_EQ(sink->StrtVal, 20);
    sink->On_Down();
    seconds(0.15f);
    // The value is the height to sink to, not a distance: 20 goes to 5, where a distance of 5
    // would have given 15.
    EXPECT_NEAR(picture->anchoredPosition.y, 5, 1e-4f);
    sink->On_Up();
    seconds(0.12f);
    EXPECT_NEAR(picture->anchoredPosition.y, 20, 1e-4f);

    Object* menu = world->createObject("MenuBtn");
    auto* rect = menu->addComponent<RectTransform>();
    rect->anchoredPosition = {-600, 0};
    auto* slide = menu->addComponent<MainBtnsAnim>();
    slide->XPos = 0;
    slide->Delay = 0.5f;
    // Checked at 0.45 s, just inside the 0.5 s delay, and again at 0.95 s, by which time the slide
    // has arrived.
    seconds(0.45f);
    EXPECT_NEAR(rect->anchoredPosition.x, -600, 1e-4f) << "waits for its delay";
    seconds(0.5f);
    EXPECT_NEAR(rect->anchoredPosition.x, 0, 1e-3f);
}

TEST_F(ScreenHelpersTest, ALampSwingsBackAndForthAndAnObjectShowsLater) {
    Object* lamp = world->createObject("Lamp");
    lamp->addComponent<LampRot>()->ZRot = 20;
    seconds(1.4f);
    EXPECT_NEAR(lamp->transform().localEulerAngles().z, 20, 0.5f);
    seconds(1.4f);
    float z = lamp->transform().localEulerAngles().z;
    // Euler angles read from 0 to 360, so a lamp slightly past rest at -0.3 reads 359.7; taking
    // 360 off brings it back near 0.
    EXPECT_NEAR(z > 180 ? z - 360 : z, 0, 0.5f) << "and back";

    Object* holder = world->createObject("Holder");
    // Switched off before the component is added, so that the delay cannot start until the object
    // to show and the time are set.
    holder->setActive(false);
    Object* shown = world->createObject("Shown");
    auto* later = holder->addComponent<EnableLater>();
    later->obj = shown;
    later->time = 1;
    // The second round shows that activating the holder hides the object again and restarts the
    // full delay.
    for (int round = 0; round < 2; ++round) {
        holder->setActive(true);
        EXPECT_FALSE(shown->activeSelf());
        seconds(0.9f);
        EXPECT_FALSE(shown->activeSelf());
        seconds(0.2f);
        EXPECT_TRUE(shown->activeSelf());
        holder->setActive(false);
    }
}

TEST_F(ScreenHelpersTest, APulseAlwaysStartsFromTheRestScale) {
    Object* o = world->createObject("Pulse");
    o->transform().setLocalScale({1, 1, 1});
    auto* pulse = o->addComponent<scaleEffect>();
    seconds(0.5f);
    EXPECT_NEAR(o->transform().localScale().x, 0.95f, 1e-3f);
    // Repeated so that drift would add up: if the scale at the moment of enabling were taken as
    // rest, each round would start smaller than the last.
    for (int i = 0; i < 3; ++i) {
        seconds(0.2f);  // switched off mid-leg, shrunken
        pulse->setEnabled(false);
        pulse->setEnabled(true);
        EXPECT_NEAR(o->transform().localScale().x, 1, 1e-5f) << "back at rest, not at the shrunken scale";
    }
    // A whole leg of 0.5 s reaches 0.95 again, so enabling restarts the timing as well as the
    // scale.
    seconds(0.5f);
    EXPECT_NEAR(o->transform().localScale().x, 0.95f, 1e-3f);
    seconds(0.5f);
    EXPECT_NEAR(o->transform().localScale().x, 1, 1e-3f);
}

TEST_F(ScreenHelpersTest, AWeightedChoiceNeverIndexesAnEmptyList) {
    struct Case {
        std::vector<int> weights;
        int always;  // -1: any
    };
    // No weights give -1, a weight of 0 rules its index out, so {0, 5, 0} must give 1, and a
    // single entry gives 0. The draws are repeated because one lucky pick could hide a wrong one.
    for (const Case& c : {Case{{}, -1}, Case{{0, 5, 0}, 1}, Case{{3}, 0}}) {
        for (int i = 0; i < 20; ++i) {
            int pick = Probability::Choose(*world, c.weights);
            if (c.weights.empty()) {
                EXPECT_EQ(pick, -1);
            } else if (c.always >= 0) {
                EXPECT_EQ(pick, c.always);
            } else {
                EXPECT_GE(pick, 0);
            }
        }
    }
    Object* o = world->createObject("Dice");
    auto* dice = o->addComponent<Probability>();
    EXPECT_NO_FATAL_FAILURE(dice->GetValue());
    EXPECT_TRUE(world->log().contains("Array is empty"));
}

// The workers are children of the controller and run in the order they were created. A works while
// B waits; once A is Ready its object is switched off and B moves to Working, all within the 2.1 s
// stepped here.
TEST_F(ScreenHelpersTest, WorkersRunOneAtATime) {
    Object* boss = world->createObject("Controller");
    boss->addComponent<controller>();
    std::vector<worker*> workers;
    for (const char* name : {"A", "B"}) {
        auto* w = world->createObject(name, boss)->addComponent<worker>();
        w->TaskName = name;
        workers.push_back(w);
    }
    frames(2);
    EXPECT_EQ(workers[0]->status, worker::Status::Working);
    EXPECT_EQ(workers[1]->status, worker::Status::waiting);
    seconds(2.1f);
    EXPECT_EQ(workers[0]->status, worker::Status::Ready);
    EXPECT_FALSE(workers[0]->object().activeSelf());
    EXPECT_EQ(workers[1]->status, worker::Status::Working);
}

}  // namespace
