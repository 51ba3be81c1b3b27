// The outfit applier's picks on a bride built in code: deferred dress switches with their feedback
// and smells, index clamping per category, shoes, small pieces and hair, failures, missing services
// and the redress mirror hearing each change first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appearance/UpdateDress.h"
#include "appearance/UpdateReDress.h"
#include "engine/Render.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"
#include "tests/support/UpdateDressFixture.h"

using namespace engine;
using namespace test_support;

namespace {

// Records what the bride's applier forwards, with the bride's remembered dress at that moment.
class RecordingReDress : public UpdateReDress {
public:
    // One line per forwarded call, in the order of arrival. The overrides only record and don't
    // call their base, so the mirror needs no pieces of its own.
    std::vector<std::string> calls;
    static std::string name(Material* m) { return m ? m->name : "none"; }
    // Cuts the score down to a whole number, which loses nothing as long as the test passes whole
    // scores.
    static std::string num(float v) { return std::to_string(static_cast<int>(v)); }
    // The static dressIndex is read during the call, so the line shows whether the bride had
    // already remembered the new dress when she told the mirror.
    void Update_Dress(int i, Material* m, float s) override {
        calls.push_back("Dress " + std::to_string(i) + " " + name(m) + " " + num(s) + " seen " +
                        std::to_string(UpdateDress::dressIndex));
    }
    // The look is left out of the line, so the mirror test can't notice a wrong material here.
    void Update_ChineseDress(int i, Material*, float s) override {
        calls.push_back("ChineseDress " + std::to_string(i) + " " + num(s));
    }
    void Update_IndianDress(Material* m, float s) override { calls.push_back("IndianDress " + name(m) + " " + num(s)); }
    void Update_Hairs(int i, float s, Material* m) override {
        calls.push_back("Hairs " + std::to_string(i) + " " + num(s) + " " + name(m));
    }
    void Update_Shoes(int i, float s, Material* m, bool p) override {
        calls.push_back("Shoes " + std::to_string(i) + " " + num(s) + " " + name(m) + (p ? " particles" : " none"));
    }
    void Update_bouquet(int i, float s) override { calls.push_back("bouquet " + std::to_string(i) + " " + num(s)); }
    void Update_ChineseCrown(int i, float s) override {
        calls.push_back("ChineseCrown " + std::to_string(i) + " " + num(s));
    }
    void Update_BodyColor(int i, Material* m) override {
        calls.push_back("BodyColor " + std::to_string(i) + " " + name(m));
    }
    void ChineseUpdate() override { calls.push_back("ChineseUpdate"); }
    void IndianUpdate() override { calls.push_back("IndianUpdate"); }
};

// A pick has two halves: memory, vibration, effect and sound come within the call, while the
// switch of the piece and its smell follow after the delay.
TEST_F(UpdateDressTest, BadDressSwitchesAfterItsDelayWithSmellAndFeedback) {
    Material* look = dress->Dress[4].badMat[0].get();
    dress->Update_Dress(4, look, -2);
    EXPECT_EQ(UpdateDress::dressIndex, 4) << "remembered before she wears it";
    EXPECT_EQ(UpdateDress::dressMat.get(), look);
    EXPECT_EQ(events("vibrate", R"("ms":40)"), 1u);
    EXPECT_EQ(events("particle", "ChangeCloth"), 1u);
    EXPECT_EQ(played(), (std::vector<Played>{{"Sounds/Bad", 1.0f}}));

    // Eight frames fall just short of the 0.15 s and the ninth reaches it, so the two checks
    // enclose the moment of the switch.
    steps(8);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{0}) << "not before 0.15 s";
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{4});
    EXPECT_EQ(drawnTexture(dressPiece(4)), look->mainTexture.get()) << "only the texture is taken";
    EXPECT_EQ(dressPiece(4)->getComponent<Renderer>()->drawnMaterial(0)->shader, "Standard");
    // The look's texture goes onto the material that is drawn, while the shared material remains
    // Dress4/base. Writing to the shared one would change the asset for everything else that uses
    // it.
    EXPECT_EQ(dressPiece(4)->getComponent<Renderer>()->sharedMaterial()->name, "Dress4/base") << "the asset stays";
    auto smell = smells(dressPiece(4), "SmellClouds");
    ASSERT_EQ(smell.size(), 1u);
    EXPECT_EQ(smell[0]->transform().localScale(), Vec3::one());
    EXPECT_NEAR(distance(smell[0]->transform().position(), dressPiece(4)->transform().position()), 0.0f, 1e-4f);
    // The smell must also be listed with the GameManager; that list is how others, such as the
    // dress reward, reach it.
    EXPECT_EQ(gm->stinksObj.size(), 1u);
}

TEST_F(UpdateDressTest, ASecondPickOnASmellyPieceTogglesTheSmell) {
    struct Step {
        float score;
        size_t smellsAfter;
    };
    // The rows build on each other, so the bride is not restarted between them. A bad pick adds
    // the smell, the next bad one on the same piece takes it away, and a third brings it back; a
    // good pick clears it and adds none.
    const Step steps_[] = {{-1, 1}, {-1, 0}, {-1, 1}, {2, 0}, {2, 0}};
    for (const Step& s : steps_) {
        dress->Update_Dress(3, dressLook(3, 0), s.score);
        steps(10);
        EXPECT_EQ(smells(dressPiece(3), "SmellClouds").size(), s.smellsAfter) << "score " << s.score;
    }
}

TEST_F(UpdateDressTest, DressWithoutScoreSwitchesNextFrameQuietlyButVibrates) {
    // A score of 0 stands for a pick without judgement: no delay, sound or effect, but the phone
    // still vibrates.
    dress->Update_Dress(2, dressLook(2, 1), 0);
    EXPECT_EQ(events("vibrate", R"("ms":40)"), 1u);
    EXPECT_EQ(events("particle"), 0u);
    EXPECT_TRUE(played().empty());
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{2});
    EXPECT_EQ(drawnTexture(dressPiece(2)), dressLook(2, 1)->mainTexture.get());
}

TEST_F(UpdateDressTest, QuickPicksEachWaitTheirOwnDelay) {
    // This switch has to wait 0.15 s. The pick one frame later has no score and needs only the
    // next frame, so it overtakes this one.
    dress->Update_Dress(3, dressLook(3, 0), -1);
    steps(1);
    dress->Update_Dress(5, dressLook(5, 0), 0);
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{5});
    EXPECT_EQ(UpdateDress::dressIndex, 5);
    // Ten frames in all, enough for the first pick's delay to run out. Dress 3 then replaces dress
    // 5 although it was picked earlier, so the dress shown and the one remembered differ.
    steps(8);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{3}) << "the slower switch runs last and decides";
    EXPECT_EQ(UpdateDress::dressIndex, 5) << "memory follows the order of the calls";
}

TEST_F(UpdateDressTest, IndexIsClampedPerCategory) {
    using D = UpdateDress;
    // Each row pairs what shows with what is remembered, because the two are not clamped alike in
    // every category.
    struct Case {
        const char* name;
        std::function<void()> call;
        // Kept as functions because they must run after restart() and the pick; a value taken
        // while the table is built would describe the wrong bride.
        std::function<std::vector<int>()> shown;
        std::vector<int> expectShown;
        std::function<int()> remembered;
        int expectRemembered;
    };
    auto dresses = [&] { return shown(dress->Dress); };
    auto hairs = [&] { return shown(dress->Hairs); };
    auto bouquets = [&] { return shown(dress->Bouquet); };
    auto crowns = [&] { return shown(dress->Chinese_Crown); };
    auto pairs = [&] { return shownPairs(); };
    // Dress and body colour remember the raw number: 99 shows the last piece but stays 99. Hair
    // remembers the clamped index, so 99 becomes 2. Shoes, bouquets and crowns count from 1 and
    // remember the clamped count: bouquet 99 shows entry 2 and is kept as 3, and bouquet 0 becomes
    // 1.
    const Case cases[] = {
        {"dress past the end",
         [&] { dress->Update_Dress(99, nullptr, 1); },
         dresses,
         {8},
         [] { return D::dressIndex; },
         99},
        {"dress below 0", [&] { dress->Update_Dress(-3, nullptr, 1); }, dresses, {0}, [] { return D::dressIndex; }, -3},
        {"chinese dress past the end",
         [&] { dress->Update_ChineseDress(99, nullptr, 1); },
         [&] { return shown(dress->ChineseDress); },
         {1},
         [] { return D::dressIndex; },
         42},
        {"indian dress", [&] { dress->Update_IndianDress(nullptr, 1); }, dresses, {7}, [] { return D::dressIndex; }, 7},
        {"hair past the end", [&] { dress->Update_Hairs(99, 1); }, hairs, {2}, [] { return D::hairsIndex; }, 2},
        {"hair below 0", [&] { dress->Update_Hairs(-1, 1); }, hairs, {0}, [] { return D::hairsIndex; }, 0},
        {"barefoot", [&] { dress->Update_Shoes(0, 1); }, pairs, {}, [] { return D::shoesIndex; }, 0},
        {"shoes count from 1", [&] { dress->Update_Shoes(2, 1); }, pairs, {1}, [] { return D::shoesIndex; }, 2},
        {"shoes past the end", [&] { dress->Update_Shoes(99, 1); }, pairs, {2}, [] { return D::shoesIndex; }, 3},
        {"bouquet 0 shows the first",
         [&] { dress->Update_bouquet(0, 1); },
         bouquets,
         {0},
         [] { return D::bouquetIndex; },
         1},
        {"bouquet past the end",
         [&] { dress->Update_bouquet(99, 1); },
         bouquets,
         {2},
         [] { return D::bouquetIndex; },
         3},
        {"crown 0 shows the first",
         [&] { dress->Update_ChineseCrown(0, 1); },
         crowns,
         {0},
         [] { return D::chineseCrownIndex; },
         1},
        {"crown past the end",
         [&] { dress->Update_ChineseCrown(99, 1); },
         crowns,
         {1},
         [] { return D::chineseCrownIndex; },
         2},
        {"body colour past the end",
         [&] { dress->Update_BodyColor(99); },
         [&] { return shown(dress->BodyColor); },
         {1},
         [] { return D::BodyColorIndex; },
         99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // A number that no pick here produces. If it is still there afterwards, the call left
        // dressIndex alone, as the Chinese dress is expected to.
        UpdateDress::dressIndex = 42;
        c.call();
        // Scored dresses switch only after 0.15 s; ten frames cover that for the rows that need
        // it.
        steps(10);
        EXPECT_EQ(c.shown(), c.expectShown);
        EXPECT_EQ(c.remembered(), c.expectRemembered);
    }
}

TEST_F(UpdateDressTest, ShoesFeedbackNeedsAPairAndTheirEffectsNeedPermission) {
    struct Case {
        const char* name;
        int index;
        float score;
        bool particles;
        bool withLook;
        // Counted separately because each follows its own rule: vibration needs a pair, the change
        // effect needs permission, and the smell needs a bad pair as well as permission.
        size_t vibrations, changeEffects, smellsOnFirstPart;
        std::vector<Played> sounds;
    };
    // Barefoot still shows the change effect but neither vibrates nor sounds. The quiet bad pair
    // is the reverse: without permission it loses effect and smell, yet keeps vibration and sound.
    const Case cases[] = {
        {"barefoot", 0, 1, true, false, 0, 1, 0, {}},
        {"bad pair", 2, -1, true, true, 1, 1, 1, {{"Sounds/Bad", 1.0f}}},
        {"bad pair restored quietly", 2, -1, false, false, 1, 0, 0, {{"Sounds/Bad", 1.0f}}},
        {"good pair", 3, 1, true, true, 1, 1, 0, {{"Sounds/Good", 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Material* look = c.withLook ? material("Lent") : nullptr;
        dress->Update_Shoes(c.index, c.score, look, c.particles);
        steps(1);
        EXPECT_EQ(events("vibrate"), c.vibrations);
        EXPECT_EQ(events("particle", "ChangeShoes"), c.changeEffects);
        EXPECT_EQ(played(), c.sounds);
        // Index 0 means no pair, so there are no parts to look at, and the subtraction below would
        // leave the list.
        if (c.index == 0) continue;
        // Shoe numbers count from 1, so number 2 is entry 1 of the list.
        auto& parts = dress->shoes[static_cast<size_t>(c.index - 1)].Object;
        auto trail = smells(&parts[0]->object(), "SmellCloudsTrail");
        EXPECT_EQ(trail.size(), c.smellsOnFirstPart);
        if (!trail.empty()) {
            EXPECT_EQ(trail[0]->transform().localScale(), Vec3::one() * 0.5f);
        }
        for (auto& part : parts) {
            // Without a given look the parts must stay on their own base material; with one, each
            // part takes it.
            if (look) {
                EXPECT_EQ(part->sharedMaterial(), look);
                EXPECT_TRUE(part->hasOwnCopy(0)) << "keeps its look once the item is gone";
            } else {
                EXPECT_NE(part->sharedMaterial()->name.find("/base"), std::string::npos);
            }
        }
    }
}

TEST_F(UpdateDressTest, SmallPiecesGetATrailOfSmellAndTheirOwnSounds) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::function<Object*()> piece;
        // Height of the trail above the piece, in the piece's own space: none for hair, 0.5 for
        // bouquet and crown.
        float raise;
        float badVolume;
        const char* changeEffect;
        bool lowEnd = false;
    };
    // The calls and the pieces checked count differently: bouquet 2 is entry 1 and crown 1 is
    // entry 0, while hair 1 is entry 1. Bouquet and crown also play the bad sound at 0.3 and have
    // no change effect.
    const Case cases[] = {
        {"hair", [&] { dress->Update_Hairs(1, -1); }, [&] { return dress->Hairs[1].Object.get(); }, 0, 1.0f,
         "ChangeHair"},
        {"bouquet", [&] { dress->Update_bouquet(2, -1); }, [&] { return dress->Bouquet[1].Object.get(); }, 0.5f, 0.3f,
         nullptr},
        {"crown", [&] { dress->Update_ChineseCrown(1, -1); }, [&] { return dress->Chinese_Crown[0].Object.get(); },
         0.5f, 0.3f, nullptr},
        {"hair on a low-end phone", [&] { dress->Update_Hairs(1, -1); }, [&] { return dress->Hairs[1].Object.get(); },
         0, 1.0f, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Set after the restart and before the pick, so that the flag is in force when the pick
        // decides on its effects. On a low-end phone only effect and smell go; vibration and sound
        // stay.
        Splash::LowEnd = c.lowEnd;
        c.call();
        steps(1);
        EXPECT_EQ(events("vibrate", R"("ms":40)"), 1u);
        EXPECT_EQ(played(), (std::vector<Played>{{"Sounds/Bad", c.badVolume}}));
        // The short name matches any of the change effects, so a piece that should have none can't
        // pass by showing another piece's.
        EXPECT_EQ(events("particle", "Change"), c.changeEffect ? 1u : 0u);
        if (c.changeEffect) {
            EXPECT_EQ(events("particle", c.changeEffect), 1u);
        }
        auto trail = smells(c.piece(), "SmellCloudsTrail");
        ASSERT_EQ(trail.size(), c.lowEnd ? 0u : 1u);
        // No trail exists in this row, so reading the first one below would go past the end.
        if (c.lowEnd) continue;
        EXPECT_EQ(trail[0]->transform().localScale(), Vec3::one() * 0.5f);
        EXPECT_NEAR(distance(trail[0]->transform().localPosition(), Vec3{0, c.raise, 0}), 0.0f, 1e-4f);
    }
}

TEST_F(UpdateDressTest, HairTakesTheGivenLookOrKeepsItsOwn) {
    Material* lent = material("Lent");
    dress->Update_Hairs(2, 1, lent);
    EXPECT_EQ(dress->Hairs[2].Object->getComponent<Renderer>()->sharedMaterial(), lent);
    EXPECT_EQ(UpdateDress::hairsMat.get(), lent);
    // Without a look the hair stays on its base material, and the remembered look is emptied. If
    // Lent were kept, memory would name a look that hair 1 doesn't wear.
    dress->Update_Hairs(1, 0, nullptr);
    EXPECT_EQ(dress->Hairs[1].Object->getComponent<Renderer>()->sharedMaterial()->name, "Hair1/base");
    EXPECT_FALSE(UpdateDress::hairsMat);
}

// Without a GameManager all three dress picks have to fail in the same way: one logged error, no
// exception reaching the caller, and the old dress still remembered.
TEST_F(UpdateDressTest, DressFailureIsLoggedAndLeavesTheMemory) {
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {{"dress", [&] { dress->Update_Dress(3, nullptr, 1); }},
                          {"indian dress", [&] { dress->Update_IndianDress(nullptr, 1); }},
                          {"chinese dress", [&] { dress->Update_ChineseDress(1, nullptr, 1); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Differs from each index the calls would store, so a write made before the failure would
        // show.
        UpdateDress::dressIndex = 5;
        world->destroy(&gm->object());
        steps(1);
        // Guards the premise: with the GameManager still registered, the calls would succeed and
        // the checks below would mean nothing.
        ASSERT_FALSE(GameManager::instane);
        c.call();
        EXPECT_TRUE(logged(LogLevel::Error, " Error ex : no GameManager"));
        EXPECT_EQ(UpdateDress::dressIndex, 5);
        EXPECT_EQ(events("vibrate"), 0u) << "the rest is skipped";
    }
}

TEST_F(UpdateDressTest, IndianDressWithoutARendererFailsWhenItIsWorn) {
    // Removed at once, so the renderer is already gone when the pick is made.
    world->destroyImmediate(dressPiece(7)->getComponent<Renderer>());
    dress->Update_IndianDress(dressLook(7, 0), 1);
    // The pick itself succeeds and is remembered, because the renderer is needed only when the
    // delayed switch puts the look on.
    EXPECT_EQ(UpdateDress::dressIndex, 7);
    steps(10);
    EXPECT_TRUE(logged(LogLevel::Error, "has no renderer"));
    // The piece is shown before its look is applied, so the failure leaves her in dress 7 and not
    // without a dress.
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{7});
}

TEST_F(UpdateDressTest, WithoutEffectAndSoundServicesPicksStillWork) {
    // Both services are left out of the session. The picks must treat that as silence and not as a
    // failure.
    restart({false, false});
    dress->Update_Dress(3, nullptr, -2);
    dress->Update_Hairs(2, -1);
    dress->Update_Fat(0.2f);
    // One vibration each for the dress, the hair and the body, none of which depends on the two
    // services.
    EXPECT_EQ(events("vibrate"), 3u);
    EXPECT_EQ(events("particle"), 0u);
    EXPECT_TRUE(played().empty());
    // Long enough for the dress delay of 0.15 s and for the morph of about a third of a second.
    steps(25);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{3});
    EXPECT_EQ(shown(dress->Hairs), std::vector<int>{2});
    // The body starts at a level of 0.5; adding 0.2 gives 0.7, a weight of 70.
    EXPECT_NEAR(body->getBlendShapeWeight(0), 70, 0.05f);
}

TEST_F(UpdateDressTest, MirrorHearsEachChangeFirst) {
    world->beginConstruction();
    auto* mirror = world->createObject("RedressBride")->addComponent<RecordingReDress>();
    world->endConstruction();
    // Picks are forwarded from here on. The fixture's bride has worked without a mirror up to this
    // point, so the link is optional.
    dress->_UpdateReDress = mirror;
    Material* look = dressLook(1, 0);
    // Must differ from the dress picked next. The first line then reads "seen 6" if the mirror is
    // told before the memory changes, and "seen 1" if after.
    UpdateDress::dressIndex = 6;
    dress->Update_Dress(1, look, 2);
    dress->Update_ChineseDress(1, look, -1);
    dress->Update_IndianDress(look, 0);
    dress->Update_Hairs(2, 1, look);
    // The bride's own permission for particles is false here, yet the mirror is expected to record
    // "particles": the flag is not passed on.
    dress->Update_Shoes(2, -1, look, false);
    dress->Update_bouquet(3, 1);
    dress->Update_ChineseCrown(2, -1);
    dress->Update_BodyColor(1, look);
    // Neither this nor the Update_Crown call has a line of its own in the expected list. After
    // body colour 1 come only Chinese dress 0, body colour 0 and ChineseUpdate.
    dress->Update_Fat(0.1f);
    dress->Update_Crown(2);
    dress->ChineseUpdate();
    // Compared as one list, so a missing call, an extra one or a changed order fails just as a
    // wrong argument does. No frames have run, so the forwarding happens within the calls and
    // doesn't wait for the delayed switches.
    EXPECT_EQ(mirror->calls, (std::vector<std::string>{
                                 "Dress 1 Dress1/clean0 2 seen 6",
                                 "ChineseDress 1 -1",
                                 "IndianDress Dress1/clean0 0",
                                 "Hairs 2 1 Dress1/clean0",
                                 "Shoes 2 -1 Dress1/clean0 particles",
                                 "bouquet 3 1",
                                 "ChineseCrown 2 -1",
                                 "BodyColor 1 Dress1/clean0",
                                 "ChineseDress 0 0",
                                 "BodyColor 0 none",
                                 "ChineseUpdate",
                             }));
}

}  // namespace
