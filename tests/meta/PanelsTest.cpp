// The level result panels on small code-built scenes: the base payout and its labels, the needle's
// zones and the multiplied video payout, the plain decline, the revive countdown, and the diamond
// flight to the counter.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "device/VibrationOld.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "meta/CoinsGenerator.h"
#include "meta/CompletePanel.h"
#include "meta/MoveCoins.h"
#include "meta/MultiRewardOnVideo.h"
#include "meta/ReviveScreen.h"
#include "shared/GameData.h"
#include "shared/ValueInterpolater.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Checks the end-of-level panels by building each scene by hand, stepping a seeded world in fixed
// frames and comparing labels, balance and active flags with worked-out amounts. A scene is put
// together between beginConstruction and endConstruction with its panel switched off, and
// switching it on starts the behaviour under test. The tests move time by stepping the world, so a
// pause of 3 s is probed by running just short of it and then just past it. GameData, Splash and
// GameManager carry static state between the panels, which a test sets before the step that reads
// it.
class PanelsTest : public SessionTest {
protected:
    void SetUp() override { make(7); }
    void TearDown() override { endSession(); }
    // Ends the running session before starting the next, so a test can call this in mid-loop for a
    // fresh world. Object pointers taken from the earlier world must not be used afterwards.
    void make(uint64_t seed) {
        TearDown();
        startSession(seed);
    }
    void run(float seconds, float frame = 0.01f) {
        // Rounds the frame count instead of truncating it: a quotient such as 2.9 / 0.01 may come
        // out just under 290 in floating point, and a lost frame would matter to tests that probe
        // within 0.1 s of a deadline.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / frame)); i < n; ++i) world->step(frame);
    }
    // Reading the count does not empty it: the flight test sees 3 after the spawns and 6 after the
    // landings.
    int vibrations() { return platformEvents("vibrate"); }
    Text* label(Object* parent, const std::string& name) {
        Object* o = world->createObject(name, parent);
        return o->addComponent<Text>();
    }

    // A complete panel as the gameplay scene has it: price labels, the needle offer with its bar,
    // needle, video and continue buttons, the decline button and the diamond flight.
    struct Complete {
        // Plain pointers into the current world, good until the next make().
        Object* panel = nullptr;
        CompletePanel* cp = nullptr;
        MultiRewardOnVideo* offer = nullptr;
        Object *coinGen = nullptr, *continueBtn = nullptr, *videoBtn = nullptr, *noThanks = nullptr, *bar = nullptr,
               *needle = nullptr;
    };
    Complete buildComplete() {
        Complete c;
        world->beginConstruction();
        c.panel = world->createObject("CompleteScreen");
        // Switched off before its components are added, so that every reference below is in place
        // by the time open() switches the panel on.
        c.panel->setActive(false);
        c.cp = c.panel->addComponent<CompletePanel>();
        c.cp->PriceTxt = label(c.panel, "PriceTxt");
        c.cp->PriceTxt2 = label(c.panel, "PriceTxt2");
        Object* obj2x = world->createObject("Obj2x", c.panel);
        c.offer = obj2x->addComponent<MultiRewardOnVideo>();
        c.offer->speed = 1;
        // With both distances at 300 the needle's travel ends at -300 and +300, and the payout
        // zones change at 100 and 200 on either side.
        c.offer->Distance = 300;
        c.offer->MaxDis = 300;
        c.offer->AmountTxt = label(obj2x, "AmountTxt");
        c.offer->AmountTxt2 = label(obj2x, "AmountTxt2");
        c.bar = world->createObject("Bar", obj2x);
        c.needle = world->createObject("Needle", obj2x);
        c.videoBtn = world->createObject("doubbleBtn", obj2x);
        // Continue is a child of the offer object, so the offer must stay active for Continue to
        // be visible after a payout.
        c.continueBtn = world->createObject("ContinueBtn", obj2x);
        c.continueBtn->setActive(false);
        c.coinGen = world->createObject("CoinGen", c.panel);
        c.coinGen->setActive(false);
        c.cp->CoinGen = c.coinGen->addComponent<CoinsGenerator>();
        c.offer->barGO = c.bar;
        c.offer->Indicator = &c.needle->transform();
        c.offer->doubbleBtn = c.videoBtn;
        c.offer->ContinueBtn = c.continueBtn;
        c.offer->CoinGen = c.coinGen;
        c.noThanks = world->createObject("NoThanksBtn", c.panel);
        c.cp->Obj2x = obj2x;
        c.cp->NoThanksBtn = c.noThanks;
        world->endConstruction();
        return c;
    }
    // Shows the panel as a completion does, and lets its first frame run.
    void open(Complete& c, int tempCoins) {
        // Must be set before the panel is switched on, because the opening panel turns this count
        // into its price.
        GameData::Temp_Coins = tempCoins;
        c.panel->setActive(true);
        world->step(0.01f);
    }
};

// Execute moves the value by at most one margin towards the target and sets its flag when it has
// moved. A gap smaller than the margin leaves the value alone and clears the flag.
TEST(ValueInterpolaterTest, MovesOneMarginPerCallAndOnlyWhenTheGapIsAMargin) {
    struct Case {
        float start, margin, target;
        bool reached;
        float after;
    };
    const Case cases[] = {
        {37, 37, 74, true, 74},      // exactly one margin above: caught up
        {37, 37, 55.5f, false, 37},  // half a margin: stays
        {111, 37, 37, true, 74},     // below: one margin down
        {37, 37, 185, true, 74},     // far: only one margin this call
        {10, 0, 25, true, 25},       // no margin: taken at once
        {10, 0, 10, false, 10},
    };
    for (const Case& c : cases) {
        ValueInterpolater v(c.start, c.margin);
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails the check.
        bool reached = !c.reached;
        float result = v.Execute(c.target, reached);
        EXPECT_EQ(reached, c.reached) << c.start << " -> " << c.target << " by " << c.margin;
        EXPECT_FLOAT_EQ(v.m_value, c.after) << c.start << " -> " << c.target << " by " << c.margin;
        EXPECT_FLOAT_EQ(result, c.after);
    }
    ValueInterpolater far(37, 37);
    int steps = 0;
    // The value goes 37, 74, 111, 148, 185 in four calls. The fifth finds no gap and clears the
    // flag, and the loop still counts that call, which makes 5.
    for (bool reached = true; reached; ++steps) far.Execute(185, reached);
    EXPECT_EQ(steps, 5) << "four steps that move, then one that reports the value reached";
    EXPECT_FLOAT_EQ(far.m_value, 185);
    // A new margin applies from the next call and leaves the value where it is: 185 towards 0 by
    // 100 gives 85.
    far.UpdateMargin(100);
    bool reached = false;
    far.Execute(0, reached);
    EXPECT_TRUE(reached);
    EXPECT_FLOAT_EQ(far.m_value, 85);
}

// The zone depends on the distance from the centre, in thirds of the maximum: below 100 pays 5,
// from 100 to below 200 pays 3, from 200 on pays 1. A position beyond the maximum, such as -450,
// still pays 1.
TEST(MultiRewardZoneTest, CentrePaysFiveMiddleThreeEndsOnceWithBoundariesOutward) {
    struct Case {
        float x;
        int multiply;
    };
    const float maxDis = 300;
    const Case cases[] = {{0, 5},   {99.9f, 5}, {-99.9f, 5}, {100, 3},  {-100, 3}, {199.9f, 3},
                          {200, 1}, {-200, 1},  {300, 1},    {-450, 1}, {150, 3}};
    for (const Case& c : cases) EXPECT_EQ(MultiRewardOnVideo::ZoneMultiplier(c.x, maxDis), c.multiply) << c.x;
}

// A run that collected nothing still gets a payout, drawn from four steps. Each round takes
// another seed so that the draws differ, and the set gathers what came up.
TEST_F(PanelsTest, NoDiamondsPaysFiftyToTwoHundredInSteps) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        make(seed);
        Complete c = buildComplete();
        // Zero collected diamonds is what selects the drawn payout; any earlier count would be
        // shown as it is, as the next test does with 37.
        open(c, 0);
        int amount = CompletePanel::PriceAmount;
        EXPECT_TRUE(amount == 50 || amount == 100 || amount == 150 || amount == 200) << amount;
        EXPECT_EQ(c.cp->PriceTxt->text, "+" + std::to_string(amount));
        EXPECT_EQ(c.cp->PriceTxt2->text, "Get " + std::to_string(amount));
        seen.insert(amount);
    }
    EXPECT_EQ(seen.size(), 4u) << "every step from 50 to 200 occurs, and nothing else";
}

TEST_F(PanelsTest, OpeningThePanelShowsTheRunsDiamondsAndClearsTheRetryFlag) {
    // Raised beforehand so that the later check proves the panel itself lowered it.
    GameManager::User_TryAgain = true;
    Complete c = buildComplete();
    open(c, 37);
    EXPECT_EQ(CompletePanel::PriceAmount, 37);
    EXPECT_EQ(c.cp->PriceTxt->text, "+37");
    EXPECT_EQ(c.cp->PriceTxt2->text, "Get 37");
    EXPECT_FALSE(GameManager::User_TryAgain);
    EXPECT_TRUE(c.videoBtn->activeSelf());
    EXPECT_FALSE(c.continueBtn->activeSelf());
}

// The first part follows the needle over more than a full swing; the second stops it in each zone
// and checks that the video pays 37 times that zone's multiplier.
TEST_F(PanelsTest, NeedleSwingsBetweenTheEndsAndTheVideoPaysItsZone) {
    Complete c = buildComplete();
    open(c, 37);
    // speed 1 and a straight curve: the needle crosses from -300 to +300 in 2 s and turns back.
    float lowest = 1e9f, highest = -1e9f;
    std::set<std::string> labels;
    // 500 frames are 5 s, longer than the 4 s the needle needs to go across and back, so both ends
    // are reached.
    for (int i = 0; i < 500; ++i) {
        world->step(0.01f);
        float x = c.needle->transform().localPosition().x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        labels.insert(c.offer->AmountTxt->text);
        EXPECT_EQ(c.offer->AmountTxt->text, c.offer->AmountTxt2->text);
    }
    // One frame moves the needle 3 units, since 600 units take 200 frames. The tolerance of 4
    // therefore covers a turn that falls between two frames.
    EXPECT_NEAR(lowest, -300, 4);
    EXPECT_NEAR(highest, 300, 4);
    // The needle's value runs from -1 to 1 and changes by 0.01 per frame, so one frame of
    // overshoot is allowed at either end.
    EXPECT_LE(c.offer->value, 1.01f);
    EXPECT_GE(c.offer->value, -1.01f);
    // 37 diamonds times 3, 5 and 1. A placeholder text left in the label would show up here as an
    // extra entry.
    EXPECT_EQ(labels, (std::set<std::string>{"+111", "+185", "+37"}))
        << "from the first frame on, only the zone amounts";

    struct Case {
        int multiply, pays;
    };
    for (const Case& k : {Case{1, 37}, Case{3, 111}, Case{5, 185}}) {
        // A payout uses the offer up, so each multiplier needs a new session and a new panel.
        make(7);
        // A balance other than zero shows that the payout is added and does not replace what was
        // there.
        GameData::Coins(10);
        Complete d = buildComplete();
        open(d, 37);
        // 400 frames cover one full swing, which passes through every zone. The loop stops on the
        // first frame in the wanted zone, and the assert after it catches a zone that never came.
        for (int i = 0; i < 400 && d.offer->multiply != k.multiply; ++i) world->step(0.01f);
        ASSERT_EQ(d.offer->multiply, k.multiply);
        d.offer->OnPressWatchVideo();
        float frozen = d.needle->transform().localPosition().x;
        run(0.5f);
        EXPECT_FLOAT_EQ(d.needle->transform().localPosition().x, frozen) << "the press freezes the needle";
        // Called directly in place of a finished video. It pays by the multiplier held since the
        // press, which is why the needle must not drift in between.
        d.offer->Rewarded();
        EXPECT_EQ(GameData::Coins(), 10 + k.pays);
        EXPECT_EQ(d.cp->PriceTxt->text, "+" + std::to_string(k.pays));
        EXPECT_TRUE(d.continueBtn->activeSelf());
        EXPECT_TRUE(d.coinGen->activeSelf());
        EXPECT_FALSE(d.videoBtn->activeSelf());
        EXPECT_FALSE(d.bar->activeSelf());
        EXPECT_FALSE(d.needle->activeSelf());
        // The paid amount shows once and Continue is the one choice left.
        EXPECT_FALSE(d.noThanks->activeSelf());
        EXPECT_FALSE(d.offer->AmountTxt2->object().activeSelf());
        // A late decline (a press already on its way) moves on without paying again.
        d.cp->NoThanksClick();
        // Longer than the decline's 3 s pause, so a second payment at the end of that pause would
        // be seen too.
        run(3.1f);
        EXPECT_EQ(GameData::Coins(), 10 + k.pays);
    }
}

// Declining pays the plain 37 without a multiplier: 20 + 37 = 57. The move to the next level waits
// for the pause while the diamonds fly.
TEST_F(PanelsTest, DeclinePaysAtOnceAndMovesOnAfterThreeSeconds) {
    // A level controller for Next to reach; Next makes the next load a Default one.
    world->beginConstruction();
    Object* gmObject = world->createObject("GameManager");
    gmObject->addComponent<GameManager>();
    world->endConstruction();
    // The panel reaches the level controller through this static reference, so without it the
    // later theme check would say nothing about the panel.
    ASSERT_NE(GameManager::instane.get(), nullptr);
    GameData::Coins(20);
    Complete c = buildComplete();
    open(c, 37);
    // Serves as a marker: Next sets the theme to Default, so a different name set beforehand tells
    // whether Next has run.
    Splash::ThemeName = "Indian";
    c.cp->showAd_OnNoThanks();
    c.cp->NoThanksClick();
    EXPECT_EQ(GameData::Coins(), 57);
    // The offer gives way to Continue, the only button while the diamonds fly.
    EXPECT_TRUE(c.cp->Obj2x->activeSelf());
    // activeSelf ignores the parents, so the button's flag counts only together with the check
    // above that Obj2x, its parent, is still on.
    EXPECT_TRUE(c.continueBtn->activeSelf());
    for (Object* gone : {c.videoBtn, c.bar, c.needle, c.noThanks}) EXPECT_FALSE(gone->activeSelf()) << gone->name;
    EXPECT_FALSE(c.offer->AmountTxt2->object().activeSelf());
    EXPECT_TRUE(c.coinGen->activeSelf());
    // 2.9 s and then 0.2 s bracket the 3 s pause from both sides, so both a move that comes too
    // early and one that comes too late fail.
    run(2.9f);
    EXPECT_EQ(Splash::ThemeName, "Indian");
    run(0.2f);
    EXPECT_EQ(Splash::ThemeName, "Default") << "Next ran";
    // A reward that arrives after the decline pays nothing more.
    c.offer->Rewarded();
    EXPECT_EQ(GameData::Coins(), 57);
}

// Pressing Continue must also cancel the move that the decline has scheduled, or the game would
// skip a level.
TEST_F(PanelsTest, ContinueDuringThePayoutsPauseLeadsOnOnce) {
    world->beginConstruction();
    world->createObject("GameManager")->addComponent<GameManager>();
    world->endConstruction();
    Complete c = buildComplete();
    open(c, 37);
    Splash::ThemeName = "Indian";
    c.cp->NoThanksClick();
    run(0.5f);
    c.cp->ContinueClick();
    EXPECT_EQ(Splash::ThemeName, "Default") << "Continue leads on at once";
    // The marker is set back so that a second run of Next would show as Default again. The 3 s
    // that follow take the time to 3.5 s after the decline, past the scheduled move.
    Splash::ThemeName = "Indian";
    run(3.0f);
    EXPECT_EQ(Splash::ThemeName, "Indian") << "the pause's end does not lead on a second time";
}

// The label shows the remaining seconds rounded up: 1.1 s into the 5 s leaves 3.9 and reads 4, and
// 4.9 s leaves 0.1 and still reads 1. Bar and colour follow the remaining share directly.
TEST_F(PanelsTest, ReviveCountdownLabelsThenTimeOutOpensTheFailScreen) {
    world->beginConstruction();
    Object* gmObject = world->createObject("GameManager");
    auto* gm = gmObject->addComponent<GameManager>();
    Object* fail = world->createObject("FailScreen");
    fail->setActive(false);
    gm->FailScreen = fail;
    Object* revive = world->createObject("ReviveScreen");
    revive->setActive(false);
    auto* screen = revive->addComponent<ReviveScreen>();
    screen->fillBar = world->createObject("Fill", revive)->addComponent<UIImage>();
    screen->txt = label(revive, "Count");
    // Red at 0 and green at 1, so the green channel equals the remaining share and can be compared
    // with the same number as the fill.
    screen->colorStyle.setKeys({{Color{1, 0, 0, 1}, 0}, {Color{0, 1, 0, 1}, 1}}, {});
    world->endConstruction();

    revive->setActive(true);
    // Read before any frame has run: switching the screen on must already set the label.
    EXPECT_EQ(screen->txt->text, "5");
    struct Case {
        float at;
        const char* text;
    };
    // The times avoid whole seconds, where the rounding of summed 0.1 s frames could tip the label
    // either way.
    const Case cases[] = {{0.1f, "5"}, {0.9f, "5"}, {1.1f, "4"}, {2.5f, "3"}, {3.9f, "2"}, {4.1f, "1"}, {4.9f, "1"}};
    float elapsed = 0;
    for (const Case& c : cases) {
        // The case times count from the opening, so only the difference to the previous case is
        // run.
        run(c.at - elapsed, 0.1f);
        elapsed = c.at;
        EXPECT_EQ(screen->txt->text, c.text) << "at " << c.at << " s";
        EXPECT_NEAR(screen->fillBar->fillAmount(), 1 - c.at / 5, 1e-3) << c.at;
        EXPECT_NEAR(screen->fillBar->color.g, 1 - c.at / 5, 1e-3) << "the bar's colour follows the remaining time";
        EXPECT_TRUE(revive->activeSelf());
        EXPECT_FALSE(fail->activeSelf());
    }
    // The one frame from 4.9 s to 5 s, on which the label changes and the screens swap.
    run(0.1f, 0.1f);
    EXPECT_EQ(screen->txt->text, "0") << "0 only on the frame the countdown ends";
    EXPECT_FALSE(revive->activeSelf());
    EXPECT_TRUE(fail->activeSelf());

    // A later offer starts again from five.
    fail->setActive(false);
    revive->setActive(true);
    EXPECT_FLOAT_EQ(screen->value, 1);
    EXPECT_EQ(screen->txt->text, "5");
    // 1.5 s leaves 3.5 s, which rounds up to 4, so the second countdown runs at the same pace as
    // the first.
    run(1.5f, 0.1f);
    EXPECT_EQ(screen->txt->text, "4");
}

// Follows the copies from spawning to removal. The template sits under the same parent as its
// copies, so it has to be told apart from them.
TEST_F(PanelsTest, DiamondFlightSpawnsScatteredCopiesThatFlyShrinkAndGo) {
    world->beginConstruction();
    Object* counter = world->createObject("Counter");
    counter->transform().setLocalPosition({100, 50, 0});
    Object* effect = world->createObject("CoinGen");
    effect->setActive(false);
    effect->transform().setLocalPosition({10, 20, 5});
    Object* template_ = world->createObject("Coin", effect);
    template_->setActive(false);
    auto* mover = template_->addComponent<MoveCoins>();
    // A flight lasts 1 / speed seconds, here 0.5 s.
    mover->speed = 2;
    auto* gen = effect->addComponent<CoinsGenerator>();
    gen->coin = template_;
    gen->parent = &effect->transform();
    gen->endingPosition = &counter->transform();
    gen->delay = 0.5f;
    // With the 0.5 s delay the spawns fall at 0.625, 0.75 and 0.875 s. The checks at 0.6 s and
    // 0.92 s sit just before the first and just after the last, while the first copy is still
    // flying.
    gen->waitInGenerate = 0.125f;
    gen->randomDifference = 5;
    gen->totalNumOfCoins = 3;
    world->endConstruction();

    effect->setActive(true);
    // Collects the list anew on each call, because copies come and go between frames. Copies
    // already marked as destroyed are left out even if the parent still lists them.
    auto copies = [&] {
        std::vector<Object*> out;
        for (auto& ch : effect->children())
            if (ch.get() != template_ && !ch->isDestroyed()) out.push_back(ch.get());
        return out;
    };
    run(0.6f);
    EXPECT_TRUE(copies().empty()) << "the first diamond comes one interval after the delay";
    run(0.32f);
    ASSERT_EQ(copies().size(), 3u);
    EXPECT_EQ(vibrations(), 3);
    for (Object* c : copies()) {
        EXPECT_TRUE(c->activeSelf());
        ASSERT_NE(c->getComponent<MoveCoins>(), nullptr);
        // The template has no target of its own, so this one was handed over by the generator from
        // endingPosition.
        EXPECT_EQ(c->getComponent<MoveCoins>()->target.get(), &counter->transform());
    }
    // Each flies for 0.5 s, shrinks for 0.5 s, then is gone with one more buzz each.
    run(1.3f);
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(vibrations(), 6);
    EXPECT_FALSE(template_->isDestroyed()) << "the template itself never flies";
}

TEST_F(PanelsTest, CopiesLandAroundTheEffectAndReachAMovingTarget) {
    world->beginConstruction();
    Object* counter = world->createObject("Counter");
    counter->transform().setLocalPosition({100, 50, 0});
    Object* effect = world->createObject("CoinGen");
    effect->setActive(false);
    effect->transform().setLocalPosition({10, 20, 5});
    // A separate parent shows that the copies hang under the holder while their place is taken
    // from the effect.
    Object* holder = world->createObject("Holder");
    Object* template_ = world->createObject("Coin", holder);
    template_->setActive(false);
    template_->addComponent<MoveCoins>()->Delay = 10;  // stays where it is put while we look
    auto* gen = effect->addComponent<CoinsGenerator>();
    gen->coin = template_;
    gen->parent = &holder->transform();
    gen->randomDifference = 5;
    gen->totalNumOfCoins = 20;
    gen->waitInGenerate = 0.01f;
    world->endConstruction();
    effect->setActive(true);
    // 20 copies at 0.01 s apart need about 0.2 s, and none leaves its place before its own 10 s
    // delay is over.
    run(0.5f);
    int placed = 0;
    for (auto& ch : holder->children()) {
        if (ch.get() == template_) continue;
        Vec3 p = ch->transform().localPosition();
        // The effect stands at (10, 20) and copies scatter by up to 5 on each axis, which gives 5
        // to 15 across and 15 to 25 up. The depth is set to 0 although the effect lies at 5.
        EXPECT_GE(p.x, 5);
        EXPECT_LE(p.x, 15);
        EXPECT_GE(p.y, 15);
        EXPECT_LE(p.y, 25);
        EXPECT_EQ(p.z, 0);
        ++placed;
    }
    EXPECT_EQ(placed, 20);
    EXPECT_EQ(gen->startingPosition.z, 5) << "the effect's own place is taken as it is";

    // One flight towards a counter that moves away meanwhile, and one with no target at all.
    world->beginConstruction();
    Object* flyer = world->createObject("Flyer");
    flyer->transform().setLocalPosition({0, 0, 0});
    auto* fly = flyer->addComponent<MoveCoins>();
    fly->speed = 1;
    fly->target = &counter->transform();
    Object* lost = world->createObject("Lost");
    lost->transform().setLocalPosition({3, 4, 0});
    auto* stay = lost->addComponent<MoveCoins>();
    stay->speed = 1;
    world->endConstruction();
    run(0.5f);
    // Moved halfway through the 1 s flight. Arriving at (200, 100) shows that the target's place
    // is read during the flight and not fixed at its start.
    counter->transform().setLocalPosition({200, 100, 0});
    run(0.52f);
    Vec3 at = flyer->transform().position();
    EXPECT_NEAR(at.x, 200, 1e-3);
    EXPECT_NEAR(at.y, 100, 1e-3);
    // Compared exactly, because a diamond that never moves gathers no rounding error.
    EXPECT_EQ(lost->transform().position().x, 3) << "no target: it stays in place for its flight";
    EXPECT_FALSE(stay->startMove);
    // These references turn empty once their object is removed, while the plain pointers could no
    // longer be tested after that.
    Ref<Object> flyerRef(flyer), lostRef(lost);
    // Longer than the 0.5 s of shrinking that follows the flight.
    run(0.6f);
    EXPECT_FALSE(flyerRef) << "shrunk and removed";
    EXPECT_FALSE(lostRef) << "a diamond without a target is removed as usual";
}

// Loading content with impossible values must still build the objects: each bad field is reported
// by name and given a usable value, and the valid delay goes unreported.
TEST_F(PanelsTest, DiamondFlightSettingsThatCannotWorkAreNamedAndReplaced) {
    ContentErrors errors;
    auto tree = parseContent(R"({ "objects": [ { "name": "CoinGen", "active": false, "components": [
        { "$type": "CoinsGenerator", "totalNumOfCoins": -3, "waitInGenerate": -1, "delay": 0.5 } ],
      "children": [ { "name": "Coin", "components": [ { "$type": "MoveCoins", "speed": 0 } ] } ] } ] })",
                             "Panels/Test.json", errors);
    ASSERT_TRUE(tree);
    auto roots = buildObjectTree(*world, *tree, "Panels/Test.json", errors);
    ASSERT_EQ(roots.size(), 1u);
    for (const char* field : {"totalNumOfCoins", "waitInGenerate", "speed"})
        EXPECT_TRUE(errors.contains(field)) << field << " in:\n" << errors.text();
    EXPECT_FALSE(errors.contains("delay")) << errors.text();
    auto* gen = roots[0]->getComponent<CoinsGenerator>();
    EXPECT_EQ(gen->totalNumOfCoins, 0);
    EXPECT_EQ(gen->waitInGenerate, 0);
    // A speed of 0 would make the flight endless, since it lasts 1 / speed. The replacement of 10
    // gives a flight of 0.1 s.
    EXPECT_FLOAT_EQ(roots[0]->find("Coin")->getComponent<MoveCoins>()->speed, 10);
}

}  // namespace
