// The level run controller on a tiny code-built scene: level choice, difficulty, score, crowd,
// progress counters by theme, and the start of the run.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include <optional>
#include <set>

#include "device/FixedTouchField.h"
#include "engine/Device.h"
#include "engine/Services.h"
#include "flow/GameManager.h"
#include "flow/LevelId_Text.h"
#include "flow/Splash.h"
#include "monetization/AnalyticsManager.h"
#include "runner/PlayerMovement.h"
#include "runner/SquadController.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Traits build() copies onto one level. The defaults also serve for any level whose index lies
// past the end of the list passed in.
struct LevelSpec {
    LevelProperties::EndingBasedOn type = LevelProperties::EndingBasedOn::Confidance;
    bool squad = false;
};

// build() sets gm, runner and squad, so a test that calls TearDown() and SetUp() in a loop has to
// call build() again before it uses them.
class GameManagerTest : public SessionTest {
protected:
    GameManager* gm = nullptr;
    PlayerMovement* runner = nullptr;
    SquadController* squad = nullptr;
    // Neither SetUp() nor TearDown() clears this hook, so one assignment serves each later build()
    // of the same test.
    std::function<void(GameManager&)> prepare;  // fills in fields before the controller wakes

    void SetUp() override { startSession(7); }
    void TearDown() override { endSession(); }

    // Builds the controller with `n` Default levels and three of each special theme, then wakes it.
    void build(int defaults = 12, std::vector<LevelSpec> kinds = {}, float configuredScore = 3) {
        // Everything up to endConstruction() is wired while the scene is under construction, so
        // the controller finds its lists, panels and runner in place when it wakes.
        world->beginConstruction();
        Object* root = world->createObject("GameManager");
        gm = root->addComponent<GameManager>();
        // The score a level designer would have set. The controller may replace it on waking,
        // depending on the level it picks.
        gm->score = configuredScore;
        Object* runnerObject = world->createObject("Runner");
        runner = runnerObject->addComponent<PlayerMovement>();
        gm->Player = runner;
        squad = world->createObject("Squad")->addComponent<SquadController>();
        // The same kinds list is applied to each theme by index: kinds[0] describes "Default 1",
        // "Chinese 1" and "Indian 1" alike. With one entry in kinds, the second level of a theme
        // already falls back to a plain LevelSpec.
        auto addLevels = [&](const char* theme, int count, std::vector<Ref<Object>>& list) {
            for (int i = 0; i < count; ++i) {
                Object* level = world->createObject(std::string(theme) + " " + std::to_string(i + 1));
                auto* props = level->addComponent<LevelProperties>();
                LevelSpec kind = i < static_cast<int>(kinds.size()) ? kinds[static_cast<size_t>(i)] : LevelSpec{};
                props->LevelType = kind.type;
                props->haveSquad = kind.squad;
                // Levels start switched off, so an active currentLevelRoot() later proves that the
                // controller switched its pick on.
                level->setActive(false);
                list.emplace_back(level);
            }
        };
        addLevels("Default", defaults, gm->Scenerio1_Levels);
        addLevels("Chinese", 3, gm->Chinese_Levels);
        addLevels("Indian", 3, gm->Indian_Levels);
        for (const char* name : {"MainMenu", "GamePlayScreen", "CompleteScreen", "FailScreen", "ReviveScreen"}) {
            Object* panel = world->createObject(name);
            if (std::string(name) == "MainMenu") gm->MainMenu = panel;
            if (std::string(name) == "GamePlayScreen") gm->GamePlayScreen = panel;
            if (std::string(name) == "CompleteScreen") gm->CompleteScreen = panel;
            if (std::string(name) == "FailScreen") gm->FailScreen = panel;
            if (std::string(name) == "ReviveScreen") gm->ReviveScreen = panel;
        }
        // Runs after the standard wiring, so a test can override what was set above, and before
        // construction ends, so the controller still wakes with the result.
        if (prepare) prepare(*gm);
        world->endConstruction();
        // haveSquad is read only after construction has ended, when the controller has had its
        // chance to wake. On levels without a squad the link stays unset.
        if (gm->haveSquad) gm->Squad = squad;
    }
};

TEST_F(GameManagerTest, ScoreStaysInRangeAndCrowdFollowsTheWholeScore) {
    build(12, {{LevelProperties::EndingBasedOn::Confidance, true}});
    // Linked directly, so the crowd checks below do not depend on which level the controller
    // picked.
    gm->Squad = squad;
    struct Case {
        float start, inc, score;
        int members;
    };
    // 5 + 7 = 12 is held at 10 and 5 - 9 = -4 at 0. The crowd goes by the whole part of the score:
    // 3.9 counts as 3 and asks for 2 members, while 4 asks for 3. The steps are uneven, as 7.99
    // gives 5 but 8 and 9.5 both give 7, so a plain "score minus one" would fail here.
    const Case cases[] = {{5, 7, 10, 9},      {5, -9, 0, 0},       {0, 2.5f, 2.5f, 1},   {0, 3.9f, 3.9f, 2},
                          {0, 4, 4, 3},       {0, 5, 5, 4},        {0, 7.99f, 7.99f, 5}, {0, 8, 8, 7},
                          {0, 9.5f, 9.5f, 7}, {0, 1.99f, 1.99f, 0}};
    for (const Case& c : cases) {
        // Setting the score directly makes each case independent of the one before it.
        gm->score = c.start;
        gm->Update_Score(c.inc);
        EXPECT_FLOAT_EQ(gm->score, c.score) << c.start << " + " << c.inc;
        EXPECT_EQ(squad->requestedCount, c.members) << "score " << c.score;
    }
}

TEST_F(GameManagerTest, StartingScoreByLevelType) {
    struct Case {
        LevelProperties::EndingBasedOn type;
        int levelNo;
        float expected;
    };
    // The configured score is 3 in each case. A Fat level replaces it with 5, and so does the very
    // first level whatever its type; a Confidance level further on, here number 4, keeps the 3.
    const Case cases[] = {{LevelProperties::EndingBasedOn::Fat, 4, 5},
                          {LevelProperties::EndingBasedOn::Confidance, 0, 5},
                          {LevelProperties::EndingBasedOn::Confidance, 4, 3}};
    for (const Case& c : cases) {
        // The framework has already called SetUp() once, so each round first ends the running
        // session and then starts a fresh one with empty progress.
        TearDown();
        SetUp();
        GameData::LevelNo(c.levelNo);
        GameData::VisibleLevelId(c.levelNo);
        // All twelve levels get the type under test, so the result holds whichever of them the
        // controller activates.
        std::vector<LevelSpec> kinds(12, LevelSpec{c.type, false});
        build(12, kinds, 3);
        EXPECT_FLOAT_EQ(gm->score, c.expected);
        EXPECT_FLOAT_EQ(runner->Confidence, c.expected / 10) << "confidence starts at score / 10, not eased";
        EXPECT_TRUE(gm->currentLevelRoot()->activeSelf());
    }
}

TEST_F(GameManagerTest, CompletionMovesCountersAndBalanceByTheme) {
    struct Case {
        std::string theme;
        int defaultsPlayed;
        int coins, tempCoins;
        int expectCoins, expectCanPlay, expectPlayed;
        std::string expectNextSpecial;
    };
    // A Default completion takes the run's coins out of the balance, 100 - 7 = 93, while a special
    // theme adds them, 100 + 7 = 107. The second Default level in a row unlocks a special theme
    // and resets the count from 1 to 0. Finishing a special theme clears the unlock and names the
    // other theme as the next one.
    const Case cases[] = {
        {"Default", 0, 100, 7, 93, 0, 1, "Indian"},
        {"Default", 1, 100, 7, 93, 1, 0, "Indian"},
        {"Indian", 0, 100, 7, 107, 0, 0, "Chinese"},
        {"Chinese", 0, 100, 7, 107, 0, 0, "Indian"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        GameData::DefaultLevelsPlayed(c.defaultsPlayed);
        GameData::Coins(c.coins);
        // A special theme needs both the unlock flag and its name, stored before build(), because
        // the theme is settled by the time build() returns.
        if (c.theme != "Default") {
            GameData::CanPlaySpecialTheme(1);
            GameData::SpecialThemeToPlay(c.theme);
        }
        build();
        EXPECT_EQ(Splash::ThemeName, c.theme);
        GameData::Temp_Coins = c.tempCoins;
        gm->Complete();
        EXPECT_EQ(GameData::Coins(), c.expectCoins) << c.theme;
        EXPECT_EQ(GameData::CanPlaySpecialTheme(), c.expectCanPlay) << c.theme;
        EXPECT_EQ(GameData::DefaultLevelsPlayed(), c.expectPlayed) << c.theme;
        EXPECT_EQ(GameData::SpecialThemeToPlay(), c.expectNextSpecial) << c.theme;
        EXPECT_EQ(GameData::LevelNo(), 1) << "every theme advances the Default counters";
        EXPECT_EQ(GameData::VisibleLevelId(), 1);
        // A special theme moves its own counters as well as the Default ones; the other theme's
        // counters must stay at 0.
        EXPECT_EQ(GameData::ChineseLevelNo(), c.theme == "Chinese" ? 1 : 0);
        EXPECT_EQ(GameData::IndianVisibleLevelId(), c.theme == "Indian" ? 1 : 0);
        EXPECT_TRUE(gm->CompleteScreen->activeSelf());
        EXPECT_EQ(platformEvents("analytics", "Complete"), 1);
    }
}

TEST_F(GameManagerTest, EachThemePutsItsOwnPatternSideAndStripColoursOnTheSharedCarpet) {
    Material carpet, left, right, strip;
    Texture pink, red, saffron;
    const Color gold{0.83f, 0.69f, 0.22f}, lacquer{0.48f, 0.07f, 0.07f}, leaf{0.18f, 0.49f, 0.2f};
    const Color blush{1, 0.84f, 0.89f}, paleGold{1, 0.9f, 0.65f}, apricot{1, 0.7f, 0.55f};
    // The lambda captures the materials by reference and runs in each build(), so the four
    // controllers of this test paint the same objects one after another. That is what lets a
    // leftover colour or texture show up.
    prepare = [&](GameManager& g) {
        g.CarpetMat = &carpet;
        g.sidesCarpets = {&left, &right};
        g.DefaultTexture = &pink;
        g.ChineseTexture = &red;
        g.IndianTexture = &saffron;
        g.DefaultCarpet_Color = gold;
        g.ChineseCarpet_Color = lacquer;
        g.IndianCarpet_Color = leaf;
        g.InnerRampMat = &strip;
        g.DefaultStrip_Color = blush;
        g.ChineseStrip_Color = paleGold;
        g.IndianStrip_Color = apricot;
    };
    struct Case {
        const char* theme;
        Texture* pattern;
        Color sides, strip;
    };
    // The materials outlive a level: a Default level after a special one must not keep its looks.
    for (const Case& c : {Case{"Chinese", &red, lacquer, paleGold}, Case{"Default", &pink, gold, blush},
                          Case{"Indian", &saffron, leaf, apricot}, Case{"Default", &pink, gold, blush}}) {
        TearDown();
        SetUp();
        // Without the unlock flag the controller falls back to Default, so that theme needs no
        // preparation.
        if (std::string(c.theme) != "Default") {
            GameData::CanPlaySpecialTheme(1);
            GameData::SpecialThemeToPlay(c.theme);
        }
        build();
        EXPECT_EQ(carpet.mainTexture.get(), c.pattern) << c.theme;
        EXPECT_EQ(left.color, c.sides) << c.theme;
        EXPECT_EQ(right.color, c.sides) << c.theme;
        EXPECT_EQ(strip.color, c.strip) << c.theme;
    }
}

TEST_F(GameManagerTest, CountersAndBalanceAtTheirLimitsStayThereInsteadOfWrapping) {
    // One more step on any of these three would overflow a signed int: INT_MAX + 1 for the two
    // counters, and INT_MIN - 7 for the balance, since a Default completion subtracts.
    GameData::VisibleLevelId(INT_MAX);
    GameData::DefaultLevelsPlayed(INT_MAX);
    GameData::Coins(INT_MIN);
    build();
    GameData::Temp_Coins = 7;
    gm->Complete();
    EXPECT_EQ(GameData::VisibleLevelId(), INT_MAX);
    EXPECT_EQ(GameData::Coins(), INT_MIN) << "the run's diamonds go back out of the balance";
    EXPECT_EQ(GameData::DefaultLevelsPlayed(), INT_MAX);
    // Skipping is a second way to advance the counters, tried here with the visible level already
    // at its limit.
    gm->Skip();
    EXPECT_EQ(GameData::VisibleLevelId(), INT_MAX);
    // The exact level is left open; the check is that the stored index has not turned negative.
    EXPECT_GE(GameData::LevelNo(), 0);
}

TEST_F(GameManagerTest, DifficultyCurveComesFromRemoteOnceThenFromTheStore) {
    struct Case {
        bool remoteReady;
        std::string remoteCurve;
        std::optional<std::string> stored;  // "S_Curve" with "OneTime" already 1
        int levelNo;
        GameManager::GameLevel expected;
        std::string storedAfter;
    };
    using L = GameManager::GameLevel;
    // The character at the level's index decides: '1' is Easy, '0' is Tough, and any other
    // character or an index past the end is Default. The built-in curve has twelve characters, so
    // level 12 is already past it. In the last row the stored "000" beats the remote "111": level
    // 2 is Tough, where the remote curve would have made it Easy.
    const Case cases[] = {
        {false, "", std::nullopt, 0, L::Easy, "101010101010"},
        {false, "", std::nullopt, 1, L::Tough, "101010101010"},
        {false, "", std::nullopt, 12, L::Default, "101010101010"},
        {true, "1", std::nullopt, 0, L::Easy, "1"},
        {true, "1", std::nullopt, 1, L::Default, "1"},
        {true, "", std::nullopt, 0, L::Default, ""},
        {true, "0x", std::string("0x"), 1, L::Default, "0x"},
        {true, "111", std::string("000"), 2, L::Tough, "000"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // The fake is filled before build(), so the controller sees these values from the moment
        // it wakes.
        auto* remote = world->system<Services>().fakeRemoteConfig();
        remote->isReady = c.remoteReady;
        remote->values["DiffLevel"] = c.remoteCurve;
        // A stored curve counts only together with the OneTime marker, so both are written as a
        // pair.
        if (c.stored) {
            GameData::Store().setInt("OneTime", 1);
            GameData::Store().setString("S_Curve", *c.stored);
        }
        GameData::LevelNo(c.levelNo);
        GameData::VisibleLevelId(c.levelNo);
        // Fourteen levels, so that level 12 exists and its Default result comes from the end of
        // the curve rather than from a missing level.
        build(14);
        EXPECT_EQ(gm->DiffLevel, c.expected) << "level " << c.levelNo << " remote " << c.remoteCurve;
        EXPECT_EQ(GameData::Store().getString("S_Curve", "?"), c.storedAfter);
        // Falling back to the built-in curve stores the curve but leaves OneTime at 0; only a
        // remote curve, or one taken earlier, has it at 1.
        EXPECT_EQ(GameData::Store().getInt("OneTime", 0), c.remoteReady || c.stored ? 1 : 0);
    }
}

TEST_F(GameManagerTest, ReplayPickNeverRepeatsTheFirstLevels) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        TearDown();
        SetUp();
        // SetUp() uses seed 7 each time, so the session is started again with the loop's seed;
        // otherwise all forty rounds would draw the same level.
        startSession(seed);
        // With twelve levels the valid indexes are 0 to 11, so visible level 12 means they have
        // all been played and the controller has to draw a replay. The draw must land in 3 to 11.
        GameData::VisibleLevelId(12);
        GameData::LevelNo(11);
        build(12);
        int picked = GameData::LevelNo();
        EXPECT_GE(picked, 3);
        EXPECT_LT(picked, 12);
        EXPECT_TRUE(gm->currentLevelRoot()->activeSelf());
        seen.insert(picked);
    }
    // Nine picks are possible; five different ones over forty seeds are enough to rule out a
    // constant.
    EXPECT_GT(seen.size(), 4u) << "the pick is drawn, not fixed";

    TearDown();
    SetUp();
    GameData::CanPlaySpecialTheme(1);
    GameData::SpecialThemeToPlay("Chinese");
    // The same situation for a theme of three levels. Here the whole range 0 to 2 is allowed, as
    // skipping the first three would leave nothing to draw.
    GameData::ChineseVisibleLevelId(3);
    GameData::ChineseLevelNo(3);
    build(12);
    EXPECT_LT(GameData::ChineseLevelNo(), 3);
    EXPECT_GE(GameData::ChineseLevelNo(), 0);
}

TEST_F(GameManagerTest, FirstPressStartsTheRunOnce) {
    build();
    // A step without a press comes first, to show that time alone does not start the run.
    world->step(1.0f / 60);
    EXPECT_FALSE(gm->CanMove);
    FixedTouchField::Pressed = true;
    world->step(1.0f / 60);
    EXPECT_TRUE(gm->CanMove);
    EXPECT_TRUE(gm->GamePlayScreen->activeSelf());
    EXPECT_FALSE(gm->MainMenu->activeSelf());
    // The release has to be stepped through, so that the next press counts as a new one and not as
    // the first still held.
    FixedTouchField::Pressed = false;
    world->step(1.0f / 60);
    FixedTouchField::Pressed = true;
    world->step(1.0f / 60);
    EXPECT_EQ(platformEvents("analytics", "Start"), 1) << "a later press only steers";
    // The stored level index is 0 at this point; analytics counts from 1.
    EXPECT_EQ(gm->LevelNoForAnalytics, 1);

    // Confidence eases towards score / 10 while running.
    gm->score = 10;
    float before = runner->Confidence;
    world->step(1.0f / 60);
    EXPECT_GT(runner->Confidence, before);
    EXPECT_LT(runner->Confidence, 1.0f);
    // 600 steps of 1/60 second are ten seconds, enough for the easing to come within 0.001 of its
    // target.
    for (int i = 0; i < 600; ++i) world->step(1.0f / 60);
    EXPECT_NEAR(runner->Confidence, 1.0f, 1e-3f);
}

TEST_F(GameManagerTest, FailShowsTheRightScreenAndButtons) {
    struct Case {
        const char* reason;
        bool revive;
    };
    for (const Case& c : {Case{"LOSE FAT TO SURVIVE ON GLASS", true}, Case{"DRESS BETTER NEXT TIME", false}}) {
        TearDown();
        SetUp();
        build();
        // The two buttons are not part of build(), so they get a construction block of their own
        // and are linked before the fail.
        world->beginConstruction();
        Object* kiss = world->createObject("Kiss");
        Object* skip = world->createObject("Skip");
        world->endConstruction();
        gm->Fail_kissReward = kiss;
        gm->Fail_SkipLvlReward = skip;
        gm->FailGame(c.reason, false, c.revive);
        // Exactly one of the two screens opens, chosen by the revive argument. The buttons and the
        // single Fail event are the same in both cases.
        EXPECT_EQ(gm->ReviveScreen->activeSelf(), c.revive) << c.reason;
        EXPECT_EQ(gm->FailScreen->activeSelf(), !c.revive) << c.reason;
        EXPECT_TRUE(skip->activeSelf());
        EXPECT_FALSE(kiss->activeSelf());
        EXPECT_EQ(platformEvents("analytics", "Fail"), 1);
    }
}

// However the endings race (an automatic finale and a chosen one, a routine that ends late), one
// attempt reports one result; only the kiss bought on the fail screen turns a fail into a completion.
TEST_F(GameManagerTest, OneAttemptGivesOneResult) {
    struct Case {
        bool firstCompletes, secondCompletes;
    };
    // All four orders of two results are tried; the first result must win in each.
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        TearDown();
        SetUp();
        build();
        std::vector<std::string> logged;
        // The listener is added before the first report, so the line about the ignored second one
        // cannot be missed.
        world->log().addListener([&](const LogLine& l) { logged.push_back(l.text); });
        auto report = [&](bool completes) {
            if (completes)
                gm->Complete();
            else
                gm->FailGame("LOSE FAT NEXT TIME");
        };
        report(c.firstCompletes);
        report(c.secondCompletes);
        EXPECT_EQ(GameData::LevelNo(), c.firstCompletes ? 1 : 0) << "counters move once";
        EXPECT_EQ(gm->CompleteScreen->activeSelf(), c.firstCompletes);
        EXPECT_EQ(gm->FailScreen->activeSelf(), !c.firstCompletes);
        EXPECT_EQ(platformEvents("analytics", "Complete") + platformEvents("analytics", "Fail"), 1);
        // For a completion followed by a fail, the expected line is "result ignored: FailGame
        // after Complete".
        std::string expected = std::string("result ignored: ") + (c.secondCompletes ? "Complete" : "FailGame") +
                               " after " + (c.firstCompletes ? "Complete" : "FailGame");
        EXPECT_NE(std::find(logged.begin(), logged.end(), expected), logged.end()) << expected;
    }

    TearDown();
    SetUp();
    build();
    gm->FailGame("LOSE FAT NEXT TIME");
    gm->ForceKiss();
    gm->ForceKiss();
    // The kiss completes the level through a routine, so the test steps 200 times 0.02, four
    // seconds, before it looks at the result.
    for (int i = 0; i < 200; ++i) world->step(0.02f);
    EXPECT_TRUE(gm->CompleteScreen->activeSelf()) << "the bought kiss completes the failed attempt";
    EXPECT_EQ(GameData::LevelNo(), 1) << "once, however often it is pressed";
    EXPECT_EQ(platformEvents("analytics", "Complete"), 1);
}

TEST(Analytics, NestedEventText) {
    struct Case {
        std::vector<std::string> data;
        std::string text;
    };
    // The last two entries form a key and a value, and each earlier entry wraps the result as an
    // outer key. A single entry is just a quoted string, and an empty list gives empty text.
    const Case cases[] = {{{}, ""},
                          {{"a"}, "\"a\""},
                          {{"a", "b"}, "{\"a\":\"b\"}"},
                          {{"Progression", "Level_1", "Start"}, "{\"Progression\":{\"Level_1\":\"Start\"}}"}};
    for (const Case& c : cases) EXPECT_EQ(AnalyticsManager::NestedText(c.data), c.text);
}

TEST(LevelLabels, ShowTheLevelNumberWithALeadingZero) {
    // The index counts from 0, so 6 shows as 07, and padding stops at two digits, as 9 shows as
    // 10. The last argument is an offset: 0 + 2 + 1 gives 03.
    EXPECT_EQ(LevelId_Text::Format("Level ", 6, 0), "Level 07");
    EXPECT_EQ(LevelId_Text::Format("Level ", 9, 0), "Level 10");
    EXPECT_EQ(LevelId_Text::Format("", 0, 2), "03");
    EXPECT_EQ(LevelId_Text2::Format(0, 0), "Level 01 Completed");
    EXPECT_EQ(LevelId_Text2::Format(9, 0), "Level 10 Completed");
}

}  // namespace
