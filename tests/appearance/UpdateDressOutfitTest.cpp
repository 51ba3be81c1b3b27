// Whole outfits and the body on a bride built in code: the fat morph over the blend shapes, the
// outfit restored at level start, the reward's random dress and the themed outfits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appearance/UpdateDress.h"
#include "engine/Render.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"
#include "tests/support/UpdateDressFixture.h"

using namespace engine;
using namespace test_support;

namespace {

// Adds a known curve to the shared bride, so that a test can work out the weight expected at each
// frame of the morph and compare it with the mesh.
class UpdateDressFatTest : public UpdateDressTest {
protected:
    // The curve overshoots half-way: the weight is not clamped to the target.
    void SetUp() override {
        // The base has to run first, because it provides the dress that receives the curve.
        UpdateDressTest::SetUp();
        dress->FatCurve = AnimationCurve({{0, 0, 0, 0}, {0.5f, 1.25f, 0, 0}, {1, 1, 0, 0}});
    }
    // Gives the unclamped weight at curve time t. From 20 to 80 at t = 0.5 the curve yields 1.25,
    // so the result is 20 + 60 * 1.25 = 95, beyond the target.
    float expected(float w0, float target, float t) { return w0 + (target - w0) * dress->FatCurve.evaluate(t); }
};

TEST_F(UpdateDressFatTest, GatesMorphTheBodyAlongTheCurve) {
    struct Case {
        const char* name;
        // startWeight is chosen apart from level (20 against a level of 0.5), which shows that the
        // morph starts from the weight on the mesh and not from the old level.
        float level, value, startWeight;
        float levelAfter;
        const char* effect;
        const char* vibration;
        std::vector<Played> sounds;
        const char* log;
    };
    // The last row has a level that cannot drop below 0, yet the mesh still has to travel from 35
    // to 0. Half-way the curve takes it to 35 - 35 * 1.25 = -8.75, which exercises the lower
    // clamp.
    const Case cases[] = {
        {"fat gate", 0.5f, 0.3f, 20, 0.8f, "PickFat", R"("ms":40)", {{"Sounds/Good", 1.0f}}, "FatLevel_0.8"},
        {"fit gate", 0.5f, -0.4f, 70, 0.1f, "PickFit", R"("ms":20)", {{"Sounds/Bad", 1.0f}}, "FatLevel_0.1"},
        {"fit gate when already slim", 0, -0.3f, 35, 0, "PickFit", R"("ms":20)", {{"Sounds/Bad", 1.0f}}, "FatLevel_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the bride for each row, so that events, sounds and a finished morph don't carry
        // over. SetUp() also puts the test curve back.
        TearDown();
        SetUp();
        runner->FatLevel = c.level;
        body->setBlendShapeWeight(0, c.startWeight);
        dress->Update_Fat(c.value);
        EXPECT_NEAR(runner->FatLevel, c.levelAfter, 1e-6f);
        EXPECT_TRUE(logged(LogLevel::Debug, c.log, true));
        EXPECT_EQ(events("particle", c.effect), 1u);
        EXPECT_EQ(events("vibrate", c.vibration), 1u);
        EXPECT_EQ(played(), c.sounds);
        Object* fx = nullptr;
        for (auto& o : particlesObject->children())
            if (o->name == c.effect) fx = o.get();
        ASSERT_NE(fx, nullptr) << "left with the effects, not attached to the bride";
        EXPECT_NEAR(distance(fx->transform().position(), bride->transform().position() + Vec3{0, 0.5f, 1}), 0.0f,
                    1e-4f);

        // Levels run from 0 to 1 and blend shape weights from 0 to 100, so a level of 0.8 aims at
        // 80.
        float target = c.levelAfter * 100;
        // Curve time runs three times as fast as the clock, and the first step is taken inside
        // Update_Fat itself, before any frame has passed.
        float t = 3 * kFrame;
        EXPECT_NEAR(body->getBlendShapeWeight(0), expected(c.startWeight, target, t), 0.05f) << "first step at once";
        // The small margin absorbs the rounding of the repeated additions; without it the loop
        // could ask for one more step after the curve's end.
        for (int frame = 1; t < 1 - 1e-4f; ++frame) {
            steps(1);
            t += 3 * kFrame;
            float w = expected(c.startWeight, target, t);
            // The mesh gets the weight clamped to 0 to 100, while tempFatValue holds the raw one.
            // In the second row that is 70 - 60 * 1.25 = -5 at half-way, shown as 0.
            EXPECT_NEAR(body->getBlendShapeWeight(0), std::clamp(w, 0.0f, 100.0f), 0.05f) << "frame " << frame;
            EXPECT_NEAR(dress->tempFatValue, w, 0.05f) << "frame " << frame << ": the overshoot is kept";
        }
        EXPECT_NEAR(body->getBlendShapeWeight(0), target, 0.05f);
        // The last weight may be written a frame before the routine ends, so a little slack is
        // left before asking whether it still runs.
        steps(2);
        EXPECT_FALSE(dress->FatRoutine.running()) << "about a third of a second";
        EXPECT_NEAR(body->getBlendShapeWeight(0), target, 0.05f);
    }
}

TEST_F(UpdateDressFatTest, ANewGateStopsTheRunningMorphAndStartsFromTheShownWeight) {
    body->setBlendShapeWeight(0, 50);
    dress->Update_Fat(0.4f);  // 0.5 -> 0.9
    steps(5);
    float shownWeight = body->getBlendShapeWeight(0);
    // Makes sure that the first morph has really moved the body; otherwise the start weight
    // checked below would prove nothing.
    ASSERT_GT(shownWeight, 50.0f);
    // The handle is copied now because the next call puts the new routine into FatRoutine.
    RoutineHandle first = dress->FatRoutine;
    dress->Update_Fat(-0.6f);  // 0.9 -> 0.3
    EXPECT_FALSE(first.running()) << "one morph at a time";
    EXPECT_NEAR(body->getBlendShapeWeight(0), expected(shownWeight, 30, 3 * kFrame), 0.05f);
    // Long enough for either morph to run its full third of a second, so a first one left alive
    // would have had time to disturb the weight.
    steps(30);
    EXPECT_NEAR(body->getBlendShapeWeight(0), 30, 0.05f) << "the first morph no longer writes";
    EXPECT_NEAR(dress->tempFatValue, 30, 0.05f);
}

TEST_F(UpdateDressFatTest, WithoutMeshesTheMorphOnlyRunsItsTime) {
    dress->BlendShapedObjs.clear();
    // The body still exists but is no longer in the list, so its weight of 40 must come through
    // the whole morph unchanged.
    body->setBlendShapeWeight(0, 40);
    dress->Update_Fat(0.2f);
    EXPECT_TRUE(dress->FatRoutine.running());
    // Covers the third of a second that a morph takes, with a few frames to spare.
    steps(22);
    EXPECT_FALSE(dress->FatRoutine.running());
    EXPECT_EQ(body->getBlendShapeWeight(0), 40.0f);
    EXPECT_FALSE(logged(LogLevel::Warning, "blend"));
}

// Each row restarts the level with a set of saved numbers and checks what she wears, down to the
// looks. The rows differ from one full outfit by one or two keys.
TEST_F(UpdateDressTest, LevelStartWearsTheSavedShopOutfit) {
    struct Case {
        const char* name;
        // The keys are the saved names; the lists below hold the indexes expected to show. An
        // error left null means that no restore error may be logged at all.
        std::map<std::string, int> saved;
        std::vector<int> dress, hair, pairs, bouquet;
        const char* error = nullptr;
    };
    // DressNum and HairsNum count from 0, ShoesNum and BouqeNum from 1. So ShoesNum 2 expects pair
    // 1 and BouqeNum 2 expects bouquet 1, while ShoesNum 0 means barefoot.
    const std::map<std::string, int> outfit{{"DressChange", 1}, {"DressNum", 2}, {"DressMat", 1}, {"HairsNum", 1},
                                            {"HairsMat", 1},    {"ShoesNum", 2}, {"ShoesMat", 1}, {"BouqeClick", 1},
                                            {"BouqeNum", 2},    {"BodyMat", 2}};
    // Works on a copy of the full outfit, so changes made for one row don't reach the next.
    auto with = [&](std::map<std::string, int> changes) {
        auto m = outfit;
        for (auto& [k, v] : changes) m[k] = v;
        return m;
    };
    const Case cases[] = {
        {"shop outfit", outfit, {2}, {1}, {1}, {1}},
        {"shop never opened", with({{"DressChange", 0}}), {0}, {0}, {0}, {0}},
        // Saved barefoot leaves the scene's pair on.
        {"barefoot without a bouquet", with({{"ShoesNum", 0}, {"BouqeClick", 0}}), {2}, {1}, {0}, {0}},
        {"saved dress beyond the list", with({{"DressNum", 20}}), {0}, {0}, {0}, {0}, "DressNum 20"},
        {"saved shoes beyond the list", with({{"ShoesNum", 9}}), {2}, {1}, {0}, {0}, "ShoesNum 9"},
        // A look the item no longer has shows its first look and the restore goes on.
        {"saved look beyond the list", with({{"HairsMat", 5}}), {2}, {1}, {1}, {1}},
    };
    // The failing rows show the order of the restore. A bad DressNum leaves everything as the
    // scene had it, whereas a bad ShoesNum comes after dress 2 and hair 1 are on and stops only
    // the shoes and the bouquet.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart({}, c.saved);
        EXPECT_EQ(shown(dress->Dress), c.dress);
        EXPECT_EQ(shown(dress->Hairs), c.hair);
        EXPECT_EQ(shownPairs(), c.pairs);
        EXPECT_EQ(shown(dress->Bouquet), c.bouquet);
        // Without an expected error the bare prefix is searched for, so an error about any number
        // fails the row.
        EXPECT_EQ(logged(LogLevel::Error, std::string(" Error ex : ") + (c.error ? c.error : "")), c.error != nullptr);
        if (c.dress == std::vector<int>{2}) {
            EXPECT_EQ(drawnTexture(dressPiece(2)), dressLook(2, 1)->mainTexture.get());
        }
        // HairsMat 1 picks clean1; the row with HairsMat 5 has no such look and must fall back to
        // clean0.
        if (c.hair == std::vector<int>{1}) {
            EXPECT_EQ(dress->Hairs[1].Object->getComponent<Renderer>()->sharedMaterial()->name,
                      c.saved.at("HairsMat") == 1 ? "Hair1/clean1" : "Hair1/clean0");
        }
        if (c.pairs == std::vector<int>{1}) {
            EXPECT_EQ(dress->shoes[1].Object[1]->sharedMaterial()->name, "Shoe1/clean1");
            EXPECT_EQ(events("particle", "ChangeShoes"), 0u) << "restoring is no pick";
        }
        // Rows without a restored outfit, or with a restore cut short by an error, are left out
        // because their skin is not part of what they check.
        if (c.saved.at("DressChange") == 1 && !c.error) {
            EXPECT_EQ(drawnTexture(dress->BodyColor[0].Object.get())->name, "Skin2/tex");
            EXPECT_EQ(arm->sharedMaterials()[0]->name, "Skin2") << "her arms follow her skin";
            EXPECT_EQ(arm->sharedMaterials()[1]->name, "Glove") << "the glove stays";
            EXPECT_EQ(guest->sharedMaterial()->name, "Skin0") << "nobody else changes";
        }
    }
}

TEST_F(UpdateDressTest, RewardDressPicksWithinItsRanges) {
    // Gives the reward a smell to clear. The dress is switched only after a delay, which the ten
    // frames cover.
    dress->Update_Dress(4, nullptr, -1);
    steps(10);
    ASSERT_EQ(gm->stinksObj.size(), 1u);
    std::set<int> dresses, dressLooks, hairs, hairLooks;
    for (int i = 0; i < 40; ++i) {
        dress->AutoDress();
        steps(1);
        int d = UpdateDress::dressIndex;
        dresses.insert(d);
        // An assertion and not an expectation, since d indexes the list in the next lines. With
        // nine dresses the range 1 to 7 leaves out the first and the last.
        ASSERT_TRUE(d >= 1 && d <= 7) << d;
        auto& looks = dress->Dress[static_cast<size_t>(d)].cleanMat;
        // What is remembered is the material and not its number, so the number is found by
        // comparing pointers.
        for (size_t k = 0; k < looks.size(); ++k)
            if (looks[k].get() == UpdateDress::dressMat.get()) dressLooks.insert(static_cast<int>(k));
        hairs.insert(UpdateDress::hairsIndex);
        auto& hairLooksList = dress->Hairs[static_cast<size_t>(UpdateDress::hairsIndex)].cleanMat;
        for (size_t k = 0; k < hairLooksList.size(); ++k)
            if (hairLooksList[k].get() == UpdateDress::hairsMat.get()) hairLooks.insert(static_cast<int>(k));
        EXPECT_EQ(shown(dress->Dress), std::vector<int>{d});
        EXPECT_EQ(UpdateDress::BodyColorIndex, 0);
    }
    // Forty draws over seven dresses; asking for just four different ones leaves room for an
    // uneven spread.
    EXPECT_GT(dresses.size(), 3u) << "spread over the middle entries";
    EXPECT_EQ(dressLooks, (std::set<int>{0, 1})) << "never the last look";
    EXPECT_EQ(hairs, std::set<int>{1}) << "three styles leave only the middle one";
    EXPECT_EQ(hairLooks, std::set<int>{0});
    // The smell is switched off but stays in stinksObj, so the entry can still be read here.
    EXPECT_FALSE(gm->stinksObj[0]->activeSelf()) << "the reward clears the smells";
}

TEST_F(UpdateDressTest, RewardDressOnShortListsStaysInside) {
    // One dress leaves no middle entry to draw from, so the pick has to settle on 0. The empty
    // hair list must not stop the dress.
    dress->Dress.resize(1);
    dress->Hairs.clear();
    dress->AutoDress();
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{0});
    EXPECT_EQ(UpdateDress::dressIndex, 0);
}

TEST_F(UpdateDressTest, ThemesDressFromTheirOwnLists) {
    struct Case {
        const char* name;
        const char* theme;
        bool revive;
        // The Indian rows expect {0} for chineseDress as well: that theme leaves the first entry
        // of the list showing.
        std::vector<int> dress, chineseDress, hair;
        bool chineseHair;
        int dressIndex;
    };
    // The Chinese dress is worn instead of the Default dress the model starts in, also when a revive
    // first restores the Default dress worn before.
    const Case cases[] = {{"Chinese", "Chinese", false, {}, {0}, {}, true, 0},
                          {"Chinese revive", "Chinese", true, {}, {0}, {}, true, 3},
                          {"Indian", "Indian", false, {7}, {0}, {0}, false, 7},
                          {"Indian revive", "Indian", true, {7}, {0}, {1}, false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by restart(), so the remembered outfit is in place when the level starts. It refers
        // to the current row and is therefore dropped again right after the restart.
        carriedOver = [&c] {
            if (!c.revive) return;
            GameManager::IsCommingAgain = true;
            UpdateDress::dressIndex = 3;
            UpdateDress::hairsIndex = 1;
        };
        restart({}, {}, c.theme);
        carriedOver = nullptr;
        steps(2);
        EXPECT_EQ(shown(dress->Dress), c.dress);
        EXPECT_EQ(shown(dress->ChineseDress), c.chineseDress);
        EXPECT_EQ(shown(dress->Hairs), c.hair);
        EXPECT_EQ(dress->chineseHair->activeSelf(), c.chineseHair);
        // The Chinese dress doesn't write dressIndex, so after a revive the 3 from before remains.
        // The Indian dress writes 7 over it.
        EXPECT_EQ(UpdateDress::dressIndex, c.dressIndex);
        EXPECT_EQ(shown(dress->BodyColor), std::vector<int>{0});
        if (c.dressIndex == 7) {
            EXPECT_EQ(drawnTexture(dressPiece(7)), dressLook(7, 0)->mainTexture.get());
        }
        // A hair item afterwards replaces whichever hair she wears.
        dress->Update_Hairs(2, 1);
        EXPECT_EQ(shown(dress->Hairs), std::vector<int>{2});
        EXPECT_FALSE(dress->chineseHair->activeSelf());
    }
}

}  // namespace
