// The launch: the first-launch vibration default, the privacy-policy gate, and the loading routine's
// timing (warm-up, held-back load and hand-over to the gameplay scene) on the game's own content.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/Render.h"
#include "engine/Scenes.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "flow/SplashManager.h"
#include "flow/SplashPolicyPanel.h"
#include "monetization/AdsManager.h"
#include "session/Game.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

// An empty optional leaves its key out of the store altogether, which is not the same as storing
// 0: the launch code tells a missing key from a zero.
struct StoredBefore {
    std::optional<int> vibb, vibration, policy, showAppOpen;
};

class SplashTest : public ::testing::Test {
protected:
    std::unique_ptr<app::Game> game;

    // Tests also call this between launches, so that one game is gone before the next is created.
    void TearDown() override { game.reset(); }
    void launch(const StoredBefore& before = {}) {
        app::GameOptions options;
        options.contentRoot = AISLE_SOURCE_DIR "/content";
        // The store is filled through this hook, so the splash already finds the earlier progress
        // when it starts. The lambda holds its own copy of the values.
        options.prepare = [before](World& w) {
            auto& store = w.store();
            if (before.vibb) store.setInt("Vibb", *before.vibb);
            if (before.vibration) store.setInt("Vibration", *before.vibration);
            if (before.policy) store.setInt("PrivacyPolicy", *before.policy);
            if (before.showAppOpen) store.setInt("ShowAppOpen", *before.showAppOpen);
        };
        std::string error;
        game = app::Game::create(options, error);
        ASSERT_TRUE(game) << error;
    }
    World& world() { return game->world(); }
    double now() { return world().time().unscaledTime(); }
    void run(double seconds) {
        // The clock is checked before each step, so a run can pass the requested time by a
        // fraction of a step, but does not fall short of it.
        for (double end = now() + seconds - 1e-9; now() < end;) game->step(0.01f);
    }
    Splash* splash() { return world().findObjectOfType<Splash>(true); }
    std::string scene() { return world().activeScene().name(); }
};

// The marker "Vibb" decides, not the vibration value: without it a stored 0 is turned into 1, and
// with it the 0 stays.
TEST_F(SplashTest, VibrationIsSwitchedOnOnlyAtTheFirstLaunch) {
    struct Case {
        StoredBefore before;
        int vibration;
    };
    const Case cases[] = {
        {{}, 1},
        {{std::nullopt, 0, std::nullopt, std::nullopt},
         1},                                      // an old install without the marker still gets the default once
        {{1, 0, std::nullopt, std::nullopt}, 0},  // the player switched it off: it stays off
        {{1, 1, std::nullopt, std::nullopt}, 1},
    };
    for (const Case& c : cases) {
        launch(c.before);
        EXPECT_EQ(GameData::Vibration(), c.vibration);
        EXPECT_TRUE(world().store().hasKey("Vibb"));
        EXPECT_EQ(Splash::ThemeName, "Default");
        EXPECT_TRUE(Splash::FromSplash2);
        EXPECT_FALSE(Splash::LowEnd);
        TearDown();
    }
}

TEST_F(SplashTest, FirstLaunchWaitsForThePolicyThenLoadsForAboutEightSeconds) {
    launch();
    // Five idle seconds are far longer than the first waits of the loading routine, so an
    // unchanged scene and zero progress show that it is held by the policy.
    run(5);
    EXPECT_EQ(scene(), "Splash");
    auto* panel = world().findObjectOfType<SplashPolicyPanel>();
    ASSERT_NE(panel, nullptr) << "the policy panel is shown";
    ASSERT_NE(splash(), nullptr);
    EXPECT_FALSE(splash()->Loading->activeSelf());
    EXPECT_FLOAT_EQ(splash()->progress(), 0);

    ShaderVariantCollection shaders;
    shaders.add({"Carpet", {}});
    // Swapped in before the click, because accepting starts the loading at once. Its count then
    // shows when the warm-up happened.
    splash()->shadervarient = &shaders;
    std::string why;
    ASSERT_TRUE(world().system<UISystem>().clickButton(*panel->m_AcceptBtn, &why)) << why;
    EXPECT_EQ(world().store().getInt("PrivacyPolicy", 0), 1);
    EXPECT_FALSE(panel->object().activeInHierarchy());
    EXPECT_TRUE(splash()->Loading->activeSelf());

    // Times are measured from the acceptance, since the wait on the panel may last any length.
    double accepted = now();
    std::optional<double> petScenario, warmedUp, handedOver;
    float fillAtHalfway = -1;
    // The ten-second bound turns a load that never finishes into a failed assertion instead of an
    // endless loop.
    while (now() - accepted < 10 && !handedOver) {
        game->step(0.01f);
        double t = now() - accepted;
        if (!petScenario && Splash::PetScenerio) petScenario = t;
        if (!warmedUp && shaders.warmUpCount() > 0) warmedUp = t;
        // The bar is sampled once, at 3.6 seconds: 0.1 of initial wait plus half of its 7 seconds.
        // The splash is checked first, because it can be gone once the scene changes.
        if (fillAtHalfway < 0 && t >= 3.6 && splash()) fillAtHalfway = splash()->FillBar->fillAmount();
        if (scene() == "GamePlay") handedOver = t;
    }
    ASSERT_TRUE(petScenario && warmedUp && handedOver);
    EXPECT_NEAR(*petScenario, 0.1, 0.015);
    // The bar reaches a quarter at 0.1 + 1.75 = 1.85 seconds.
    EXPECT_NEAR(*warmedUp, 0.1 + 0.25 * 7, 0.02) << "the warm-up comes once the bar passes a quarter";
    EXPECT_NEAR(fillAtHalfway, 0.5, 0.01);
    // The full bar at 7.1 seconds is followed by about one more second before the gameplay scene
    // takes over.
    EXPECT_NEAR(*handedOver, 8.1, 0.03);
    EXPECT_EQ(shaders.warmUpCount(), 1);
    // Whoever asks first on an install is told no app-open ad yet; the splash asked first.
    EXPECT_FALSE(AdsManager::Instance->AppOpenAutoShow);
    EXPECT_TRUE(world().store().hasKey("ShowAppOpen"));
    // The new scene gets a few steps to wake its controller before the test looks for it.
    run(0.1);
    EXPECT_NE(GameManager::instane.get(), nullptr);
}

TEST_F(SplashTest, LaterLaunchesSkipThePanelAndAllowAppOpenAdsUntilTheRunStarts) {
    // In field order: the vibration marker is set, vibration is off, the policy is accepted, and
    // the app-open question has been asked before.
    launch({1, 0, 1, 1});
    // The loading routine first waits 0.1 seconds. The check at 0.05 falls before the end of that
    // wait, and the one after run(0.1), at about 0.15, falls behind it.
    run(0.05);
    EXPECT_EQ(world().findObjectOfType<SplashPolicyPanel>(true), nullptr);
    ASSERT_NE(splash(), nullptr);
    EXPECT_TRUE(splash()->Loading->activeSelf());
    EXPECT_FALSE(AdsManager::Instance->AppOpenAutoShow);
    run(0.1);
    EXPECT_TRUE(AdsManager::Instance->AppOpenAutoShow);
    EXPECT_TRUE(AdsManager::Instance->isInitialized()) << "the ad networks start once the policy stands";
    // Brings the total to about 8.25 seconds, just past the hand-over expected at 8.1.
    run(8.1);
    ASSERT_EQ(scene(), "GamePlay");
    EXPECT_EQ(GameData::Vibration(), 0);
    // Starting the run ends the launch phase: it withdraws the app-open permission and clears the
    // mark that the player came from the splash.
    GameManager::instane->StartGame();
    EXPECT_FALSE(AdsManager::Instance->AppOpenAutoShow);
    EXPECT_FALSE(Splash::FromSplash2);
}

// Records what the gate tells it.
class CallbackProbe : public SplashCallback {
public:
    int accepted = 0;
    void OnPolicyAccepted() override { ++accepted; }
};

// A bare session stands in for the full game here, so the policy panel prefab cannot be found and
// the gate has to report that.
TEST(SplashManagerTest, MissingPanelIsReportedAndAcceptanceRunsOnce) {
    GameSession session(1);
    World& world = session.world();
    world.beginConstruction();
    Object* o = world.createObject("SplashManager");
    auto* probe = o->addComponent<CallbackProbe>();
    auto* gate = o->addComponent<SplashManager>();
    // Linked before construction ends, so the gate has its listener from its first moment.
    gate->Callback = probe;
    world.endConstruction();
    world.step(0.01f);
    EXPECT_TRUE(world.log().contains("Prefabs/PolicyPanel")) << "without the panel nobody can accept: it says why";
    EXPECT_EQ(probe->accepted, 0);
    // Called directly, as there is no panel to click. The second call must not notify again, or
    // the loading would be started twice.
    gate->Accept();
    gate->Accept();
    EXPECT_EQ(probe->accepted, 1);
    EXPECT_EQ(world.store().getInt("PrivacyPolicy", 0), 1);
}

}  // namespace
