// The monster fights on the game's own content (the first monster level of the Default list): the
// verdict at its border for the chase and the finale, their timings, the monster's own way to the
// fight point, and the lost fight reported on every kind of level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/MonsterFightObj.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/ContentLevel.h"

using namespace engine;

namespace {

// Level 14: a fat-judged monster level with a chase monster on its track.
constexpr int kMonsterLevel = 13;

class MonsterTest : public EndingLevelTest {
protected:
    MonsterFightObj* chase = nullptr;

    void SetUp() override { launch(); }
    void launch() {
        launchLevel(kMonsterLevel, GameEnding::Monster);
        ASSERT_TRUE(timeUntil([&] { return world().findObjectOfType<MonsterFightObj>() != nullptr; }, 2) >= 0);
        chase = world().findObjectOfType<MonsterFightObj>();
    }
    Animator* chaseMonster() const { return chase->Monster->object().getComponent<Animator>(); }
    // She runs into the chase monster's trigger with this weight.
    void chaseWith(float fat) {
        bride->FatLevel = fat;
        gm->StartGame();
        bride->transform().setPosition(chase->transform().position() - Vec3{0, 0, 0.2f});
        gm->StartFight(chase->FightPoint.get(), chase->Monster.get());
    }
};

TEST_F(MonsterTest, OnlyABrideAboveAThirdOfFatnessWinsEitherFight) {
    struct Case {
        float fat;
        bool wins;
    };
    for (const Case& c : {Case{0.3f, false}, Case{0.3001f, true}, Case{0.5f, true}, Case{0.0f, false}}) {
        launch();
        chaseWith(c.fat);
        float verdict = timeUntil([&] { return !bride->fightResult.empty(); }, 10);
        ASSERT_GT(verdict, 0) << c.fat;
        EXPECT_EQ(bride->fightResult, c.wins ? "won" : "lost") << c.fat;
        frames(2);
        EXPECT_EQ(chaseMonster()->getBool("Die"), c.wins);
        EXPECT_EQ(bride->anim->isInState(0, "Die"), !c.wins);
        if (c.wins) {
            float back = timeUntil([&] { return !bride->isFalling; }, 5);
            EXPECT_NEAR(back, 2.0f, 3 * kFrame) << "she runs on 2 s after winning";
            EXPECT_TRUE(shown(gm->GamePlayScreen));
            EXPECT_TRUE(shown(gm->Bar));
            EXPECT_FALSE(shown(gm->RotatingCamMonster));
        } else {
            float failed = timeUntil([&] { return result(); }, 5);
            EXPECT_NEAR(failed, 3.0f, 3 * kFrame) << "the fail panel 3 s after losing";
            EXPECT_TRUE(shown(gm->FailScreen));
            EXPECT_EQ(gm->FailReason_txt->text, "GAIN WEIGHT TO FIGHT AND SURVIVE");
        }

        // The finale on the same weight.
        launch();
        bride->FatLevel = c.fat;
        bride->transform().setPosition({0, 0, 297});
        gm->CanMove = true;
        gm->FinishLine();
        bride->MontserFinish();
        EXPECT_FALSE(shown(gm->Groom)) << "no groom at a monster fight";
        float arrived =
            timeUntil([&] { return bride->transform().position().z >= gm->FightPos->position().z - 1e-3f; });
        EXPECT_NEAR(arrived, (gm->FightPos->position().z - 297) / 5, 2 * kFrame) << "5 units a second";
        float done = timeUntil([&] { return result(); }, 15);
        EXPECT_NEAR(done, 8.0f, 3 * kFrame) << "3 s of fight, 5 s to the panel";
        EXPECT_EQ(bride->fightResult, c.wins ? "won" : "lost");
        EXPECT_EQ(shown(gm->CompleteScreen), c.wins) << c.fat;
        if (!c.wins) {
            EXPECT_EQ(gm->FailReason_txt->text, "GAIN WEIGHT TO SURVIVE");
        }
        EXPECT_FALSE(shown(gm->RotatingCam)) << "the orbit camera goes at the verdict";
    }
}

TEST_F(MonsterTest, EachRunsItsOwnWayAndTheFightWaitsForBoth) {
    Transform* monster = chase->Monster.get();
    Vec3 goal = chase->FightPoint->position() + Vec3{0, 0, 0.6f};
    float monsterWay = (goal - monster->position()).length();
    chaseWith(0.5f);
    float monsterThere = timeUntil([&] { return (monster->position() - goal).length() < 1e-3f; }, 10);
    EXPECT_NEAR(monsterThere, monsterWay / 4, 2 * kFrame) << "4 units a second along its own way";
    EXPECT_NEAR((bride->transform().position() - chase->FightPoint->position()).length(), 0, 1e-3f)
        << "she arrived first and waited";
    EXPECT_TRUE(chaseMonster()->getBool("Run"));
    frames(2);
    EXPECT_TRUE(chaseMonster()->getBool("Fight")) << "the fight starts once both are there";

    // A monster already standing at its goal has no way to go: no division by a zero length.
    launch();
    monster = chase->Monster.get();
    monster->setPosition(chase->FightPoint->position() + Vec3{0, 0, 0.6f});
    chaseWith(0.5f);
    EXPECT_GT(timeUntil([&] { return !bride->fightResult.empty(); }, 10), 0);
    EXPECT_FALSE(std::isnan(monster->position().x));
}

TEST_F(MonsterTest, ALostChaseOnAConfidenceLevelStillEndsTheLevel) {
    gm->LevelType = LevelProperties::EndingBasedOn::Confidance;
    chaseWith(0.1f);
    EXPECT_GT(timeUntil([&] { return result(); }, 10), 0);
    EXPECT_TRUE(shown(gm->FailScreen));
    EXPECT_FALSE(shown(gm->ReviveScreen));
    EXPECT_EQ(gm->FailReason_txt->text, "GAIN WEIGHT TO FIGHT AND SURVIVE");
}

}  // namespace
