// The stairs ending on the game's own content (a stairs level of the Default list, the bride put
// at its finish): the verdict table at its borders, the climb's drain and early stop, the camera
// lift of a short climb, the finale choice with its countdown and the timings of the four finales,
// the fold of the unclimbed steps, and paths that cannot be climbed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "endings/Ending2Ref.h"
#include "endings/Stairs.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/CamStepBack.h"
#include "runner/ExtraPath.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/ContentLevel.h"

using namespace engine;

namespace {

// The first stairs level of the Default list (Level 13), judged on confidence.
constexpr int kStairsLevel = 12;

// Tests launch the level, call finishWith() to start the ending, then step time until the ending's
// phase leaves Climbing. launch() loads everything anew, so references into the old level, such as
// path points, must be fetched again after it.
class StairsTest : public EndingLevelTest {
protected:
    Ending2Ref* ending = nullptr;

    void SetUp() override { launch(); }
    void launch(int level = kStairsLevel) {
        launchLevel(level, GameEnding::Stairs);
        ending = dynamic_cast<Ending2Ref*>(gm->ending2.get());
        // An ASSERT in a helper returns from the helper only; the calling test carries on after
        // the failure.
        ASSERT_NE(ending, nullptr);
    }
    const std::vector<Ref<Transform>>& path() const { return ending->_stairs->StairsPath->points; }

    // The run is over and she stands at the finish with this confidence.
    void finishWith(float confidence) {
        // Tests where she must not climb compare her z with this 294 afterwards.
        bride->transform().setPosition({0, 0, 294});
        bride->Confidence = confidence;
        // No run has taken place, so the moving flag is set by hand before the finish line is
        // reported.
        gm->CanMove = true;
        gm->FinishLine();
    }
    // Projects her position onto each leg of the steps, keeps the nearest spot and divides its
    // distance from the foot by the whole length. With three step legs of length 2 and her
    // standing 1 into the second, that is (2 + 1) / 6 = 0.5.
    float climbedFraction() const {
        const auto& p = path();
        float length = bride->findDistance(p, 0, static_cast<int>(p.size()) - 2);
        // Along the steps only: from the foot to the point she stands nearest.
        float best = 1e9f, along = 0;
        // Leaves out the leg to the last point, the top floor: with 5 points i takes 0, 1 and 2,
        // matching the length measured up to point 3.
        for (int i = 0; i + 1 < static_cast<int>(p.size()) - 1; ++i) {
            Vec3 a = p[static_cast<size_t>(i)]->position(), b = p[static_cast<size_t>(i) + 1]->position();
            Vec3 ab = b - a;
            // The clamp keeps the projected spot on this leg. The leg must have some length, as
            // its square is the divisor.
            float t = std::clamp(dot(bride->transform().position() - a, ab) / dot(ab, ab), 0.0f, 1.0f);
            float d = (a + ab * t - bride->transform().position()).length();
            // At a point shared by two legs the lower leg wins the tie, which gives the same
            // distance along the path.
            if (d < best) {
                best = d;
                along = bride->findDistance(p, 0, i) + ab.length() * t;
            }
        }
        return along / length;
    }
};

TEST_F(StairsTest, TheArrivalConfidencePicksTheGroomOrTheChoiceOrTheRedress) {
    struct Case {
        float confidence;
        const char* outcome;  // groom, "choice", "redress" or "fail"
        Ending2Ref::Phase phase;
    };
    // Each lower border belongs to the band above it: 0.3 is already G1, 0.6 G2 and 0.8 G3. The
    // last border works the other way: 0.95 is still G3 and only more than that brings the choice.
    const Case cases[] = {
        {0.2999f, "redress", Ending2Ref::Phase::Redress}, {0.3f, "G1", Ending2Ref::Phase::Groom},
        {0.5999f, "G1", Ending2Ref::Phase::Groom},        {0.6f, "G2", Ending2Ref::Phase::Groom},
        {0.7999f, "G2", Ending2Ref::Phase::Groom},        {0.8f, "G3", Ending2Ref::Phase::Groom},
        {0.95f, "G3", Ending2Ref::Phase::Groom},          {0.9501f, "choice", Ending2Ref::Phase::Choosing},
        {1.0f, "choice", Ending2Ref::Phase::Choosing},
    };
    for (const Case& c : cases) {
        launch();
        finishWith(c.confidence);
        std::string want = c.outcome;
        if (want == "redress") {
            EXPECT_TRUE(shown(gm->dressUp_Panel)) << c.confidence;
            EXPECT_TRUE(shown(gm->dressUp_Cam));
            // Longer than the 7 s after which an unanswered finale choice settles itself, so a
            // similar countdown on this offer would show.
            seconds(10);
            EXPECT_FALSE(result()) << "an open offer decides nothing by itself";
            EXPECT_NEAR(bride->transform().position().z, 294, 1e-3f) << "no climb before an answer";
        } else {
            EXPECT_FALSE(shown(gm->dressUp_Panel)) << c.confidence;
            float took = timeUntil([&] { return ending->phase != Ending2Ref::Phase::Climbing; });
            ASSERT_GT(took, 0) << c.confidence;
            if (want == "choice") {
                EXPECT_TRUE(shown(ending->Ending2ChoicePanel)) << c.confidence;
                frames(2);
                EXPECT_TRUE(bride->anim->isInState(0, "HappyIdle"));
            } else {
                EXPECT_EQ(ending->outcome, want) << c.confidence;
                // The log line for G1 carries extra words; G2 and G3 are logged by name alone.
                EXPECT_TRUE(logs(want == "G1" ? "Groom G1 New Scenerio" : "Groom " + want)) << c.confidence;
            }
        }
        EXPECT_EQ(ending->phase, c.phase) << c.confidence;
        EXPECT_GE(bride->Confidence, 0.0f) << "the drain never goes below empty";
    }
}

TEST_F(StairsTest, TheBarDrainsAsSheClimbsAndTheClimbStopsWhereHerConfidenceRunsOut) {
    // All of these lie below 0.95, from where the climb goes to the top, so each one has to stop
    // partway.
    for (float confidence : {0.3f, 0.45f, 0.7f, 0.9f}) {
        launch();
        finishWith(confidence);
        float lastConfidence = confidence;
        bool drained = true;
        while (ending->phase == Ending2Ref::Phase::Climbing) {
            frames(1);
            // Compared frame by frame but reported once after the loop; the small margin allows
            // for rounding.
            drained = drained && bride->Confidence <= lastConfidence + 1e-6f;
            lastConfidence = bride->Confidence;
        }
        EXPECT_TRUE(drained) << confidence;
        // For 0.45 the stop must lie between 0.43 and 0.47 of the steps' length.
        EXPECT_NEAR(climbedFraction(), confidence, 0.02f) << "she stops where the climbed part reaches her confidence";
        EXPECT_NEAR(bride->Confidence, 0, 0.02f) << "and the bar is empty there";
        EXPECT_FALSE(shown(gm->Bar));
        // Gravity and forces do not move a kinematic body, so she stays where the climb left her.
        EXPECT_TRUE(bride->rigidbody->isKinematic);
    }

    // 0.95 and above climb to the top floor.
    launch();
    finishWith(0.95f);
    timeUntil([&] { return ending->phase != Ending2Ref::Phase::Climbing; });
    // The path's last point is the top floor, the one climbedFraction() leaves out, so her
    // position is compared with it directly.
    Vec3 top = path().back()->position();
    EXPECT_NEAR(bride->transform().position().y, top.y, 1e-3f);
    EXPECT_NEAR(bride->transform().position().z, top.z, 1e-3f);
    EXPECT_EQ(ending->outcome, "G3");
}

TEST_F(StairsTest, AShortClimbLiftsTheCameraBeforeTheVerdict) {
    struct Case {
        float confidence;
        bool lift;
        float verdictAfter;  // seconds from the stop to the groom's walk
    };
    // The lift's border is inclusive: 0.5 still gets it and 0.51 goes straight to the verdict. All
    // three lie in the G1 band, so the lift is the only difference.
    for (const Case& c : {Case{0.3f, true, 3.5f}, Case{0.5f, true, 3.5f}, Case{0.51f, false, 0}}) {
        launch();
        finishWith(c.confidence);
        // The stop has no phase of its own to wait for, so it is recognised by the log line that
        // starts with "Percent : ".
        float stop = timeUntil([&] {
            for (auto& l : logged)
                if (l.rfind("Percent : ", 0) == 0) return true;
            return false;
        });
        ASSERT_GE(stop, 0);
        float verdict = timeUntil([&] { return ending->phase == Ending2Ref::Phase::Groom; });
        EXPECT_NEAR(verdict, c.verdictAfter, 2 * kFrame + 1e-4f) << c.confidence;
        // A lift leaves the camera handle switched off, and it is still off when the groom sets
        // out.
        EXPECT_EQ(gm->CamHandle->enabled(), !c.lift) << c.confidence;
        EXPECT_EQ(ending->outcome, "G1");
    }
}

TEST_F(StairsTest, TheGroomComesToHerTheStepsFoldAndTheLevelCompletes) {
    finishWith(0.7f);
    timeUntil([&] { return ending->phase == Ending2Ref::Phase::Groom; });
    // Kept as a clock reading because the test spends time in several waits before the level
    // completes.
    float verdictAt = world().time().time();
    Object* groom = gm->Groom.get();
    ASSERT_NE(groom, nullptr);
    EXPECT_EQ(&groom->transform(), ending->G2.Obj.get()) << "the second groom is the one who comes";
    EXPECT_TRUE(shown(ending->G2.House));
    for (auto* other : {&ending->G1, &ending->G3}) {
        EXPECT_FALSE(other->Obj->object().activeSelf());
        EXPECT_FALSE(shown(other->House));
        EXPECT_FALSE(shown(other->status));
    }
    EXPECT_FALSE(ending->G4.Obj->object().activeSelf()) << "the top groom steps aside";
    EXPECT_TRUE(shown(ending->conffitiParticles));
    // Her height at the verdict is the reference for both the house and the folded steps.
    float feet = bride->transform().position().y;
    EXPECT_NEAR(ending->G2.House->transform().position().y, feet, 1e-4f) << "the house comes to her height";
    // The fold has to be finished within this time, and every entry of Data is then checked
    // against her feet.
    seconds(1.1f);
    for (auto& step : ending->_stairs->Data)
        EXPECT_LE(step.obj->transform().position().y, feet + 1e-3f) << step.obj->name << ": folded below her feet";

    float done = timeUntil([&] { return result(); });
    // Taken from the clock at the verdict, since the last wait alone covers only about 7 - 1.1 =
    // 5.9 s.
    EXPECT_NEAR(world().time().time() - verdictAt, 7.0f, 2 * kFrame + 1e-4f) << "complete 7 s after the verdict";
    EXPECT_GT(done, 0);
    EXPECT_TRUE(shown(gm->CompleteScreen));
    EXPECT_NEAR((groom->transform().position() - bride->transform().position()).length(), 0.46f, 0.05f)
        << "he stands at her side";
}

TEST_F(StairsTest, WithoutAChoiceTheCountdownPlaysTheWalkOffAfterSevenSeconds) {
    finishWith(1.0f);
    timeUntil([&] { return ending->phase == Ending2Ref::Phase::Choosing; });
    float shownAt = world().time().time();
    float chosen = timeUntil([&] { return !shown(ending->Ending2ChoicePanel); });
    EXPECT_NEAR(chosen, 7.0f, 3 * kFrame) << "measured from the panel shown";
    EXPECT_EQ(ending->outcome, "Finale 1");
    EXPECT_EQ(&gm->Groom->transform(), ending->G4.Obj.get()) << "the top groom";
    timeUntil([&] { return result(); });
    // The 7 s countdown is followed by the 7 s that finale 1 takes to complete. The margin is
    // wider because it spans both waits.
    EXPECT_NEAR(world().time().time() - shownAt, 14.0f, 4 * kFrame);
    EXPECT_TRUE(shown(gm->CompleteScreen));
}

TEST_F(StairsTest, EachFinaleCompletesOnItsOwnTimeAndAChoiceEndsTheCountdown) {
    struct Case {
        int finale;
        float completeAfter;
        const char* brideState;
    };
    for (const Case& c :
         {Case{0, 3, "Kissing"}, Case{1, 7, "Hold Hands"}, Case{2, 5, "Pick&Walk"}, Case{3, 5, "Dance"}}) {
        launch();
        finishWith(1.0f);
        timeUntil([&] { return ending->phase == Ending2Ref::Phase::Choosing; });
        // The choice falls inside the countdown, with about 6 s of it still to go.
        seconds(1);
        gm->EndingByChoice(c.finale);
        EXPECT_FALSE(shown(ending->Ending2ChoicePanel));
        EXPECT_EQ(ending->outcome, "Finale " + std::to_string(c.finale));
        float done = timeUntil([&] { return result(); });
        EXPECT_NEAR(done, c.completeAfter, 2 * kFrame + 1e-4f) << "finale " << c.finale;
        frames(2);
        EXPECT_TRUE(bride->anim->isInState(0, c.brideState))
            << "finale " << c.finale << " shows " << bride->anim->currentStateName(0);
        // Finale 0 completes only 1 + 3 = 4 s after the panel appeared, before the countdown would
        // have run out. These 8 s carry every case past the 7 s mark.
        seconds(8);
        EXPECT_EQ(ending->outcome, "Finale " + std::to_string(c.finale)) << "the countdown ended with the panel";
        // For finale 1 the outcome would read the same if the countdown fired as well, so the
        // level number, 12 + 1 = 13, is what shows a second result.
        EXPECT_EQ(GameData::LevelNo(), kStairsLevel + 1) << "one result";
    }
}

TEST_F(StairsTest, DecliningTheRedressGoesOnUpTheStairsAndFailsBelowThePassMark) {
    struct Case {
        LevelProperties::EndingBasedOn type;
        const char* reason;
    };
    for (const Case& c : {Case{LevelProperties::EndingBasedOn::Confidance, "DRESS BETTER NEXT TIME"},
                          Case{LevelProperties::EndingBasedOn::Fat, "LOSE FAT NEXT TIME"}}) {
        launch();
        // Set after launch(), which loads the level anew, and before the finish, so one stairs
        // level can produce both fail reasons.
        gm->LevelType = c.type;
        finishWith(0.1f);
        ASSERT_TRUE(shown(gm->dressUp_Panel));
        seconds(4.2f);
        // Clicking through the UI also proves that a button is really wired to the method.
        ASSERT_TRUE(world().system<UISystem>().clickButtonWiredTo("RedressPanel.NoThanksClick"));
        // Counted from the click, so the 4.2 s spent with the offer open do not enter into it.
        float failed = timeUntil([&] { return result(); });
        // Idle, the camera lift (0.5 s + 1.5 s), then 3 s.
        EXPECT_NEAR(failed, 5.0f, 3 * kFrame) << c.reason;
        EXPECT_TRUE(shown(gm->FailScreen));
        EXPECT_FALSE(shown(gm->ReviveScreen));
        EXPECT_EQ(gm->FailReason_txt->text, c.reason);
        EXPECT_NEAR(bride->transform().position().z, 294, 1e-3f) << "no climb";
        // The logged figure is the confidence she arrived with, as nothing was climbed to drain
        // it.
        EXPECT_TRUE(logs("Percent : 0.1"));
    }
}

TEST_F(StairsTest, PathsThatCannotBeClimbedNeitherHangNorPoisonTheBar) {
    // Too few points: a content error that names the path; the verdict still comes.
    auto& points = ending->_stairs->StairsPath->points;
    // With two points the steps run from point 0 to point 0. Their length is zero, and a share of
    // it would be 0 / 0, hence the NaN check below.
    points.resize(2);
    finishWith(0.7f);
    float took = timeUntil([&] { return ending->phase == Ending2Ref::Phase::Groom; }, 5);
    EXPECT_GE(took, 0);
    bool named = false;
    for (auto& l : logged) named = named || l.find("Ending 2/Stairs/Path") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_FALSE(std::isnan(bride->Confidence));

    // A leg of no length counts as walked: two points on the same spot.
    launch();
    // Fetched again because launch() has replaced the level that the earlier reference pointed
    // into.
    auto& p = ending->_stairs->StairsPath->points;
    // The leg from point 1 to point 2 now has zero length, while the legs around it still have to
    // be walked.
    p[2]->setPosition(p[1]->position());
    finishWith(0.9f);
    took = timeUntil([&] { return ending->phase != Ending2Ref::Phase::Climbing; }, 20);
    EXPECT_GT(took, 0);
    EXPECT_FALSE(std::isnan(bride->Confidence));
    EXPECT_FALSE(std::isnan(bride->transform().position().y));
    // The doubled point must not change the verdict: 0.9 lies in the G3 band.
    EXPECT_EQ(ending->outcome, "G3");
}

TEST_F(StairsTest, StepsAreColouredAndLabelledBottomToTop) {
    auto& data = ending->_stairs->Data;
    ASSERT_GE(data.size(), 9u) << "at least 8 steps and the top floor";
    ending->_stairs->multiplaytxt();
    // Stops before the last entry, the top floor, which need not have a colour or a label.
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        auto* r = data[i].obj->getComponent<Renderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->material()->color, data[i]._color) << i;
        ASSERT_TRUE(data[i].txt) << i;
    }
    // Each step adds a tenth to the label, so index 5 reads 1 + 0.5 = "X 1.5", and a whole number
    // is written without decimals.
    EXPECT_EQ(data[0].txt->text, "X 1");
    EXPECT_EQ(data[1].txt->text, "X 1.1");
    EXPECT_EQ(data[5].txt->text, "X 1.5");
    // Three grooms at rising heights beside the flight, the fourth at the top.
    float h1 = ending->G1.Obj->position().y, h2 = ending->G2.Obj->position().y, h3 = ending->G3.Obj->position().y;
    EXPECT_LT(h1, h2);
    EXPECT_LT(h2, h3);
    // The margin lets the top groom stand level with the third, but not below him.
    EXPECT_LT(h3, ending->G4.Obj->position().y + 1e-3f);
    for (auto* g : {&ending->G1, &ending->G2, &ending->G3})
        EXPECT_NE(g->Obj->object().getComponent<Animator>(), nullptr) << "a spawned groom";
}

}  // namespace
