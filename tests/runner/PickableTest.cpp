// Track items on a tiny code-built scene: what touching each kind does to the bride, the score
// and the item, the thumb and smell markers, the diamond's flight to the counter, the magnet and
// clean-up colliders.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appearance/UpdateDress.h"
#include "device/AutoRotate.h"
#include "device/ParticleManager.h"
#include "device/PerformanceSettings.h"
#include "device/VibrationOld.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "runner/ExtraPath.h"
#include "runner/Pickable.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/PickableTest.h"

using namespace engine;

namespace {

// Runs items into the bride, or other colliders into items, and checks what is left afterwards:
// score, outfit, stored keys, coins, spawned children and logged device events. Table-driven tests
// restart the scene for each row, then set themes, keys or profiles before adding the item,
// because some of these are read when it starts. A diamond passes through several stages, an
// optional pull towards the bride, her touch, then a flight to the counter, and coins rise at the
// end of that flight. Timed steps place the checks between those stages.
TEST_F(PickableTest, TouchingEachKind) {
    using T = PickableType;
    using Theme = GameManager::GameTheme;
    struct Case {
        const char* name;
        ItemPlan item;
        float scoreAfter;  // the run starts at 5
        bool hidden;       // else only its collider goes
        std::function<void(Object* item)> effect;
        Theme theme = Theme::Default;
        const char* freeKey = nullptr;  // stored as 1 before the touch
    };
    // The lambdas read fixture members when called, after the restart, not when the table is
    // built. The Indian dress shows an offset of 5 on the index: 2 becomes 7. The gate rows fit a
    // start of 0.5 moving 0.1 per point against the score's sign: 3 gives 0.2, -4 gives 0.9, while
    // -8 and 9 would reach 1.3 and -0.4 and are held at 1 and 0. Gates leave the run's score at 5.
    const Case cases[] = {
        {"dress", {T::Dress, 1, 2}, 6, true, [&](Object*) { EXPECT_EQ(dress->dressIndex, 2); }},
        {"indian dress", {T::Dress, 1, 2}, 6, true, [&](Object*) { EXPECT_EQ(dress->dressIndex, 7); }, Theme::Indian},
        {"bad dress", {T::Dress, -2, 1}, 3, true, [&](Object*) { EXPECT_EQ(dress->dressIndex, 1); }},
        {"shoes", {T::Shoes, 1, 3}, 6, true, [&](Object*) { EXPECT_EQ(dress->shoesIndex, 3); }},
        {"hairs", {T::Hairs, 1, 1}, 6, true, [&](Object*) { EXPECT_EQ(dress->hairsIndex, 1); }},
        {"bouquet", {T::bouquet, 1, 4}, 6, true, [&](Object*) { EXPECT_EQ(dress->bouquetIndex, 4); }},
        {"crown", {T::ChineseCrowns, 1, 2}, 6, true, [&](Object*) { EXPECT_EQ(dress->chineseCrownIndex, 2); }},
        {"diamond",
         {T::diamond, 1},
         6,
         false,
         [&](Object* item) {
             EXPECT_GT(item->transform().position().y, 0.0f) << "on its way to the counter";
             EXPECT_EQ(GameData::Temp_Coins, 0) << "counts only on arrival";
         }},
        {"hurdle", {T::hurrdle, 1}, 6, false, [&](Object*) { EXPECT_TRUE(runner->isFalling); }},
        {"finish", {T::Finish, 1}, 6, true, [&](Object*) { EXPECT_TRUE(gm->Isfinished); }},
        {"crossing hurdle",
         {T::CrossingHurrdle, 1},
         6,
         true,
         [&](Object*) {
             // This kind scores and hides like a finish, so the checks rule out both a fall and
             // the end of the run.
             EXPECT_FALSE(runner->isFalling);
             EXPECT_FALSE(gm->Isfinished);
         }},
        {"key", {T::Key, 1}, 6, false, [&](Object*) { EXPECT_FALSE(runner->isFalling); }},
        {"extra path",
         {T::extraPath, 1},
         6,
         true,
         [&](Object* item) {
             // Both results depend on the item's place in the tree: the reward is the first child
             // of its parent, the path sits on its own first child.
             EXPECT_EQ(runner->RewardObj.get(), item->parent()->child(0));
             EXPECT_EQ(runner->_path.get(), item->child(0)->getComponent<ExtraPath>());
         }},
        {"fit gate", {T::Fit, 3}, 5, true, [&](Object*) { EXPECT_NEAR(runner->FatLevel, 0.2f, 1e-5f); }},
        {"fat gate", {T::Fat, -4}, 5, true, [&](Object*) { EXPECT_NEAR(runner->FatLevel, 0.9f, 1e-5f); }},
        {"fat gate past the top", {T::Fat, -8}, 5, true, [&](Object*) { EXPECT_FLOAT_EQ(runner->FatLevel, 1.0f); }},
        {"fit gate past the bottom", {T::Fit, 9}, 5, true, [&](Object*) { EXPECT_FLOAT_EQ(runner->FatLevel, 0.0f); }},
        {"wall to jump", {T::WallToJump, 1}, 6, false, [&](Object*) { EXPECT_TRUE(runner->isFalling); }},
        // The runner takes the magnet and hides the item that gave it.
        {"magnet",
         {T::Magnet, 1},
         6,
         true,
         [&](Object* item) {
             EXPECT_FALSE(item->child(0)->activeSelf());
             EXPECT_EQ(GameData::Store().getInt("FreeMagnert", 0), 1) << "the runner took the magnet";
         }},
        {"tiktok",
         {T::Tiktok, 1},
         6,
         true,
         [&](Object* item) {
             EXPECT_EQ(gm->SocialAppObj.get(), item->parent());
             EXPECT_EQ(GameData::Store().getInt("freeTiktok", 0), 1);
         }},
        {"tiktok already free",
         {T::Tiktok, 1},
         6,
         true,
         [&](Object*) { EXPECT_FALSE(gm->SocialAppObj); },
         Theme::Default,
         "freeTiktok"},
        {"instagram",
         {T::Instagram, 1},
         6,
         true,
         [&](Object* item) {
             EXPECT_EQ(gm->SocialAppObj.get(), item->parent());
             // Instagram and selfie both hand over the item's parent; this flag is what tells them
             // apart.
             EXPECT_FALSE(GameManager::SimpleSelfie);
         }},
        {"instagram already free",
         {T::Instagram, 1},
         6,
         true,
         [&](Object*) { EXPECT_FALSE(gm->SocialAppObj); },
         Theme::Default,
         "freeInsta"},
        {"selfie",
         {T::Selfie, 1},
         6,
         true,
         [&](Object* item) {
             EXPECT_EQ(gm->SocialAppObj.get(), item->parent());
             EXPECT_TRUE(GameManager::SimpleSelfie);
         }},
        {"selfie already free",
         {T::Selfie, 1},
         6,
         true,
         [&](Object*) {
             // With the key already stored, the touch still scores and hides the item but offers
             // nothing, and the selfie flag stays down as well.
             EXPECT_FALSE(gm->SocialAppObj);
             EXPECT_FALSE(GameManager::SimpleSelfie);
         },
         Theme::Default,
         "freeSelfie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        gm->SelectedTheme = c.theme;
        // Stored before the item exists, so the key is in place both when it starts and when it is
        // touched.
        if (c.freeKey) GameData::Store().setInt(c.freeKey, 1);
        // Every expected score is counted from 5, for example 5 - 2 = 3 for the bad dress, so
        // another start would make the row meaningless.
        ASSERT_FLOAT_EQ(gm->score, 5);
        Object* item = addItem(c.item);
        runInto(item);
        EXPECT_FLOAT_EQ(gm->score, c.scoreAfter);
        EXPECT_EQ(item->activeSelf(), !c.hidden);
        EXPECT_EQ(item->getComponent<BoxCollider>(), nullptr) << "a box trigger never fires twice";
        c.effect(item);
    }
}

TEST_F(PickableTest, ItemWithoutABoxKeepsItsColliderButSwitchesItOff) {
    // The last flag gives the item a sphere instead of a box. The sphere outlives the touch, so
    // being disabled is what keeps it from firing again.
    Object* diamond = addItem({PickableType::diamond, 0, 0, {0, 0, 5}, {}, true});
    runInto(diamond);
    auto* sphere = diamond->getComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_FALSE(sphere->enabled());
    EXPECT_TRUE(diamond->activeSelf());

    // Placed 10 units beyond the diamond, so the two touches stay apart.
    Object* gown = addItem({PickableType::Dress, 1, 0, {0, 0, 15}, {}, true});
    runInto(gown);
    ASSERT_NE(gown->getComponent<SphereCollider>(), nullptr);
    EXPECT_FALSE(gown->activeSelf());
}

TEST_F(PickableTest, MarkersFollowTheScoreSign) {
    using T = PickableType;
    struct Case {
        ItemPlan item;
        // A multiset, so a marker spawned twice fails the comparison too.
        std::multiset<std::string> spawned;
        float smellRaise;
    };
    // Pitched and turned, so a marker that ignored the item's rotation, or rose along the world's
    // up, would be noticed.
    const Vec3 tilt{20, 180, 0};
    // A positive score brings a thumb up, a negative one a thumb down, and zero neither. Smell
    // joins the bad dress, hair, bouquet and shoes but not the gates. In the last row the final
    // flag switches the markers off despite the negative score.
    const Case cases[] = {
        {{T::Dress, 1, 0, {0.5f, 0, 5}, tilt}, {"ThumbUp"}, 0},
        {{T::Dress, -1, 0, {0.5f, 0, 5}, tilt}, {"ThumbDown", "SmellClouds"}, 0},
        {{T::Hairs, -1, 0, {0.5f, 0, 5}, tilt}, {"ThumbDown", "SmellClouds"}, 0.2f},
        {{T::bouquet, -2, 0, {0.5f, 0, 5}, tilt}, {"ThumbDown", "SmellClouds"}, 0.5f},
        {{T::Shoes, -1, 0, {0.5f, 0, 5}, tilt}, {"ThumbDown", "SmellClouds"}, 0},
        {{T::Fit, -1, 0, {0.5f, 0, 5}, tilt}, {"ThumbDown"}, 0},
        {{T::Fat, -3, 0, {0.5f, 0, 5}, tilt}, {"ThumbDown"}, 0},
        {{T::Hairs, 0, 0, {0.5f, 0, 5}, tilt}, {}, 0},
        {{T::Hairs, -1, 0, {0.5f, 0, 5}, tilt, false, false}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.item.type)) + " " + std::to_string(c.item.score));
        restart();
        Object* item = addItem(c.item);
        world->step(kFrame);
        std::multiset<std::string> spawned = childNames(item);
        spawned.erase("Icon");
        EXPECT_EQ(spawned, c.spawned);
        Transform& t = item->transform();
        for (auto& child : item->children()) {
            if (child->name == "Icon") continue;
            Transform& m = child->transform();
            if (child->name == "SmellClouds") {
                // The raise runs along the item's own up. At a 20 degree tilt, a 0.2 raise along
                // the world's up would land about 0.07 away, far outside the tolerance.
                Vec3 expected = t.position() + t.up() * c.smellRaise;
                EXPECT_NEAR(distance(m.position(), expected), 0.0f, 1e-4f);
            } else {
                EXPECT_NEAR(distance(m.position(), t.position()), 0.0f, 1e-4f);
                EXPECT_LT(angleBetween(m.rotation(), t.rotation()), 0.05f);
            }
        }
    }
}

TEST_F(PickableTest, DiamondFliesToTheCounterForHalfASecondThenCounts) {
    // Must come before addItem, as the item copies the profile when it becomes active.
    PerformanceSettings::CurrentProfile = PerformanceSettings::Profiles()[5];
    GameData::Coins(40);
    Object* item = addItem({PickableType::diamond, 0, 0, {0.5f, 0, 5}});
    item->addComponent<AutoRotate>();
    // The raw pointer dangles once the diamond is destroyed; the Ref turns empty, so later checks
    // go through it.
    Ref<Object> diamond(item);
    Vec3 start = item->transform().position();

    // The bride starts 1.5 units short of the diamond and covers 10 a second, so contact comes
    // well within the 30 frames allowed below.
    runner->transform().setPosition({0.5f, 0, 3.5f});
    body->setVelocity({0, 0, 10});
    int frames = 0;
    // Losing the box marks the moment of the pick, from which the flight is timed.
    while (item->getComponent<BoxCollider>() && frames < 30) {
        world->step(kFrame);
        ++frames;
    }
    ASSERT_LT(frames, 30) << "the bride never reached the diamond";
    EXPECT_EQ(item->getComponent<AutoRotate>(), nullptr) << "a flying diamond stops spinning";
    EXPECT_EQ(events("vibrate", "30"), 1u);
    EXPECT_EQ(events("particle", "PickGem"), 1u);

    steps(0.25f - kFrame);
    Vec3 along = kBarPosition - start;
    // Projects the distance flown onto the line from start to counter: 0 is the start, 1 the
    // counter. The tolerance of 0.1 equals 0.05 s of the half-second flight.
    float share = dot(item->transform().position() - start, along) / along.lengthSquared();
    EXPECT_NEAR(share, 0.5f, 0.1f) << "it moves at an even pace";

    // Brings the time since the pick to 0.45 s less a frame, so the diamond is still in the air
    // and uncounted; the next 0.1 s carries it past the half second.
    steps(0.2f);
    ASSERT_TRUE(diamond);
    EXPECT_EQ(GameData::Coins(), 40);
    EXPECT_EQ(GameData::Temp_Coins, 0);

    steps(0.1f);
    EXPECT_FALSE(diamond) << "the diamond is gone once counted";
    EXPECT_EQ(GameData::Coins(), 41);
    EXPECT_EQ(GameData::Temp_Coins, 1);
    steps(1.0f);
    EXPECT_EQ(GameData::Coins(), 41) << "counted once";
}

TEST_F(PickableTest, LowEndDevicesPickDiamondsWithoutTheSparkle) {
    // The profile would allow the sparkle, so its absence comes from LowEnd alone.
    PerformanceSettings::CurrentProfile = PerformanceSettings::Profiles()[5];
    Splash::LowEnd = true;
    Object* item = addItem({PickableType::diamond, 0});
    runInto(item);
    EXPECT_FALSE(item->getComponent<BoxCollider>());
    EXPECT_EQ(events("particle", "PickGem"), 0u);
    EXPECT_EQ(events("vibrate"), 1u);
}

// The sparkle follows the performance tier each item copied when it became active; an item made
// before a profile was chosen reads the unset one, which allows nothing.
TEST_F(PickableTest, TheSparkleFollowsThePerformanceTier) {
    struct Case {
        int tier;  // -1: no profile chosen yet
        size_t sparkles;
    };
    // Tiers 2 and 3 sit on either side of the point where the sparkle begins.
    for (Case c : {Case{-1, 0}, Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{5, 1}}) {
        SCOPED_TRACE(c.tier);
        restart();
        PerformanceSettings::CurrentProfile =
            c.tier < 0 ? PerformanceData{} : PerformanceSettings::Profiles()[static_cast<size_t>(c.tier)];
        // Far enough ahead that the item can start and copy its tier before the bride gets near.
        Object* item = addItem({PickableType::diamond, 0, 0, {0, 0, 20}});
        world->step(kFrame);
        // Raised to a tier that sparkles, so a row expecting none passes only if the item kept its
        // earlier copy.
        PerformanceSettings::CurrentProfile = PerformanceSettings::Profiles()[5];  // read once, when it started
        runInto(item);
        EXPECT_FALSE(item->getComponent<BoxCollider>()) << "picked on every tier";
        EXPECT_EQ(events("particle", "PickGem"), c.sparkles);
        EXPECT_EQ(events("vibrate"), 1u);
    }
}

TEST_F(PickableTest, DiamondRemovedMidFlightIsNotCounted) {
    Ref<Object> diamond(addItem({PickableType::diamond, 0}));
    runInto(diamond.get());
    // Removed before the half-second flight ends; the following second would show a count that
    // outlived the diamond.
    world->destroy(diamond.get());
    steps(1.0f);
    EXPECT_FALSE(diamond);
    EXPECT_EQ(GameData::Coins(), 0);
    EXPECT_EQ(GameData::Temp_Coins, 0);
}

TEST_F(PickableTest, OtherCollidersByTag) {
    using T = PickableType;
    struct Case {
        const char* tag;
        T type;
        bool destroyed, counted;
    };
    // Destroyed and counted both false means the item must be left untouched: the magnet matters
    // to diamonds alone, and an untagged collider to neither.
    const Case cases[] = {
        {"DestCol", T::Dress, true, false},      {"DestCol", T::diamond, true, false},
        {"MagnetCol", T::diamond, false, true},  {"MagnetCol", T::Dress, false, false},
        {"MagnetCol", T::hurrdle, false, false}, {"Untagged", T::diamond, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + enumName(c.type));
        restart();
        Ref<Object> item(addItem({c.type, 1, 0, {0, 0, 5}}));
        world->beginConstruction();
        Object* sweeper = world->createObject("Sweeper");
        sweeper->setTag(c.tag);
        sweeper->transform().setPosition({0, 0, 3.5f});
        auto* sweeperBody = sweeper->addComponent<Rigidbody>();
        sweeperBody->useGravity = false;
        sweeper->addComponent<BoxCollider>()->size = {3, 2, 0.5f};
        world->endConstruction();
        // In 0.1 s the sweeper moves about 1 unit, bringing its front face from z 3.75 to 4.75,
        // just short of the item's centre at 5. It is then stopped so that it does not sweep on.
        sweeperBody->setVelocity({0, 0, 10});
        steps(0.1f);
        sweeperBody->setVelocity({});
        EXPECT_EQ(!item, c.destroyed);
        // A magnetised diamond flies into the bride first, then to the counter.
        steps(1.2f);
        EXPECT_EQ(GameData::Temp_Coins, c.counted ? 1 : 0);
        if (!c.destroyed && !c.counted) {
            ASSERT_TRUE(item);
            EXPECT_TRUE(item->activeSelf());
            EXPECT_FLOAT_EQ(gm->score, 5) << "only the bride scores";
        }
    }
}

// The magnet only pulls: the diamond flies into the bride and her own contact collects it, once,
// wherever it stood when the pull began.
TEST_F(PickableTest, MagnetPullsDiamondsIntoTheBrideWhoCollectsEachOnce) {
    struct Case {
        const char* name;
        Vec3 diamond;      // where the diamond stands, the bride at (0, 0, 0)
        bool pickedFirst;  // the bride touched it in the same step as the magnet caught it
    };
    const Case cases[] = {
        {"beside her", {2.5f, 0, 1}, false},
        {"already inside her when pulled", {0, 0, 0.2f}, false},
        {"touched in the same step", {0, 0, 0.2f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        runner->transform().setPosition({0, 0, 0});
        Ref<Object> item(addItem({PickableType::diamond, 0, 0, c.diamond}));
        // The diamond lies within her reach, so these steps let her pick it before the magnet
        // calls; the pull must then leave it alone.
        if (c.pickedFirst) steps(0.05f);
        gm->MagneticDiamond(item.get());
        // The pull takes at most 0.1 s of waiting and 0.24 s of flight, the counter 0.5 s more.
        steps(0.5f);
        // The log tells the stages apart: "26" comes with the pull, "30" with the pick.
        EXPECT_EQ(events("vibrate", "26"), c.pickedFirst ? 0u : 1u) << "a diamond on its way is not pulled";
        EXPECT_EQ(events("vibrate", "30"), 1u) << "picked once";
        steps(0.6f);
        EXPECT_FALSE(item);
        EXPECT_EQ(GameData::Temp_Coins, 1);
        EXPECT_EQ(GameData::Coins(), 1);
    }
}

TEST_F(PickableTest, PulledDiamondFollowsTheBrideSideways) {
    runner->transform().setPosition({0, 0, 0});
    gm->diamondBar = nullptr;
    Ref<Object> item(addItem({PickableType::diamond, 0, 0, {0, 0, 6}}));
    // Out of her reach while it flies: only where it ends up matters here.
    item->getComponent<Collider>()->isTrigger = false;
    gm->MagneticDiamond(item.get());
    // Longer than the 0.1 s the pull may wait, so the bride moves aside while the diamond is
    // already flying. Ending at x 1.2 rather than 0 shows that it aims at where she is now, not
    // where she stood at the start.
    steps(0.15f);
    runner->transform().setPosition({1.2f, 0, 0});
    steps(0.4f);
    ASSERT_TRUE(item);
    EXPECT_NEAR(item->transform().position().x, 1.2f, 1e-4f);
    EXPECT_NEAR(item->transform().position().z, 0, 1e-4f);
}

}  // namespace
