// The no-internet notice: shown once when the network is lost (unless ads are removed or the
// remote settings turn it off), pausing the game and its sound while it is up, and taken down with
// everything restored when the network is back.
#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "monetization/AdsManager.h"
#include "monetization/CheckInternetOverTime.h"
#include "monetization/InternetPanelManager.h"
#include "monetization/NoInternetPanel.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Runs the notice in the mode that keeps watching the network, with ads initialized so that a
// banner can be hidden and restored.
class NoInternetNotice : public SessionTest {
protected:
    void SetUp() override {
        startSession(1);
        // A fatal check in SetUp makes gtest skip the test body, so no test goes on without the
        // content folder.
        ASSERT_TRUE(world->system<Resources>().setRoot(std::string(AISLE_SOURCE_DIR) + "/content"));
        Object* o = world->createObject("Ads");
        manager = o->addComponent<InternetPanelManager>();
        manager->Visibility = InternetPanelManager::PopupStatus::OnUpdateLoop;
        ads = o->addComponent<AdsManager>();
        ads->Initialize_AdNetworks();
    }
    void TearDown() override { endSession(); }
    // Changes only what the device reports. Nothing in the game is told, so tests let time pass,
    // or call OnStatus, Retry or a scene load themselves.
    void online(bool on) {
        world->system<Platform>().fakeDevice()->profile.internetReachability =
            on ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
    }
    // Whole steps only: 1.5 s is 6 steps, and a remainder under 0.25 s is dropped.
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s / 0.25f); ++i) world->step(0.25f);
    }

    InternetPanelManager* manager = nullptr;
    AdsManager* ads = nullptr;
};

TEST_F(NoInternetNotice, ComesWhenTheNetworkIsLostAndGoesWithEverythingRestored) {
    online(false);
    seconds(3);
    EXPECT_FALSE(InternetPanelManager::NoticeShowing()) << "offline from the start: nothing changed yet";
    // The test never adds this component; it is there because of the OnUpdateLoop mode. The
    // scene-change test below expects it to be absent.
    ASSERT_NE(world->find("Ads")->getComponent<CheckInternetOverTime>(), nullptr);

    // The notice answers a change from online to offline, so the network has to be seen working
    // first.
    online(true);
    ads->ShowBanner();
    seconds(2);
    ASSERT_TRUE(world->system<AdNetworks>().simulatedPrimary()->bannerVisible());
    // Deliberately not full volume: getting 0.8 back later proves that the earlier value was
    // remembered and not simply set to 1.
    world->system<AudioSystem>().setListenerVolume(0.8f);

    online(false);
    seconds(1.5f);
    ASSERT_TRUE(InternetPanelManager::NoticeShowing());
    EXPECT_FLOAT_EQ(world->time().timeScale(), 0);
    EXPECT_FLOAT_EQ(world->system<AudioSystem>().listenerVolume(), 0);
    EXPECT_FALSE(world->system<AdNetworks>().simulatedPrimary()->bannerVisible());
    // The address serves as identity: if the notice were replaced during the next 3 s offline, the
    // comparison would be expected to differ.
    Object* shown = &InternetPanelManager::Notice()->object();
    seconds(3);
    EXPECT_EQ(&InternetPanelManager::Notice()->object(), shown) << "one notice at a time";

    online(true);
    // Game time stands still while the notice is up, yet these 6 steps must take it down, so the
    // network check cannot depend on scaled time.
    seconds(1.5f);
    EXPECT_FALSE(InternetPanelManager::NoticeShowing());
    EXPECT_FLOAT_EQ(world->time().timeScale(), 1);
    EXPECT_FLOAT_EQ(world->system<AudioSystem>().listenerVolume(), 0.8f);
    EXPECT_TRUE(world->system<AdNetworks>().simulatedPrimary()->bannerVisible());
}

TEST_F(NoInternetNotice, IsNeverShownWhenAdsAreRemovedOrTheSettingsTurnItOff) {
    for (bool removed : {true, false}) {
        // Each pass has one reason against the notice and not the other. First ads are removed
        // while the setting allows it, then ads are kept while the setting forbids it, so either
        // reason must be enough alone.
        world->store().setInt("RemoveAds", removed ? 1 : 0);
        AdsManager::RemoteSettings().ShowInternetPopup = removed;
        manager->OnStatus(false);
        EXPECT_FALSE(InternetPanelManager::NoticeShowing()) << removed;
    }
    // The last pass left RemoveAds at 0, so now neither reason holds. The same call shows the
    // notice, which proves that the silence above came from the two conditions.
    AdsManager::RemoteSettings().ShowInternetPopup = true;
    manager->OnStatus(false);
    EXPECT_TRUE(InternetPanelManager::NoticeShowing());
}

TEST_F(NoInternetNotice, RetryToastsOnAnEnglishDeviceAndOpensTheWifiPickerElsewhere) {
    online(false);
    manager->OnStatus(false);
    ASSERT_TRUE(InternetPanelManager::NoticeShowing());
    auto& events = world->system<Platform>().events();
    // Throws away the events from setup and from showing the notice, so the two seen later come
    // from the two Retry calls.
    events.take();
    InternetPanelManager::Notice()->Retry();
    // The language is looked up at each Retry, so changing it between two presses on the same
    // notice is enough.
    world->system<Platform>().fakeDevice()->profile.systemLanguage = "Hindi";
    InternetPanelManager::Notice()->Retry();
    auto seen = events.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, "toast");
    EXPECT_EQ(seen[0].fields["text"], "No Internet Connection!");
    EXPECT_EQ(seen[1].kind, "openWifiSettings");

    online(true);
    InternetPanelManager::Notice()->Retry();
    // The notice is only required to be gone after a further step, not at the moment Retry
    // returns.
    world->step(0.25f);
    EXPECT_FALSE(InternetPanelManager::NoticeShowing());
    EXPECT_FLOAT_EQ(world->time().timeScale(), 1);
}

TEST_F(NoInternetNotice, OnSceneChangeLooksAtEverySceneLoadOnly) {
    // Replaces the mode from SetUp before the first step, so the periodic check is never started.
    manager->Visibility = InternetPanelManager::PopupStatus::OnSceneChange;
    online(false);
    seconds(3);
    EXPECT_FALSE(InternetPanelManager::NoticeShowing()) << "no look until a scene changes";
    EXPECT_EQ(world->find("Ads")->getComponent<CheckInternetOverTime>(), nullptr);
    // The notice is expected directly after the load, without a step. Loading the same scene again
    // further down counts as another scene change.
    ASSERT_TRUE(world->system<SceneManager>().loadSceneNow("Splash"));
    EXPECT_TRUE(InternetPanelManager::NoticeShowing());
    online(true);
    seconds(2);
    EXPECT_TRUE(InternetPanelManager::NoticeShowing()) << "still waiting for the next scene";
    ASSERT_TRUE(world->system<SceneManager>().loadSceneNow("Splash"));
    world->step(0.25f);
    EXPECT_FALSE(InternetPanelManager::NoticeShowing());
}

}  // namespace
