// The ad placeholder in the window: a rewarded ad pays only once watched to the end and closed.
#include <gtest/gtest.h>

#include "engine/Ads.h"
#include "engine/World.h"
#include "window/AdOverlay.h"

using namespace engine;
using namespace window;

// Steps a world to run down a simulated ad's countdown and sends presses at and beside the close
// control, counting the listener's calls. Reward and close are both reported by the one accepted
// press, not when the countdown ends. The second test needs no world: it checks the status wording
// and the layout on three screen sizes.
TEST(AdOverlay, ARewardedAdPaysOnlyWhenWatchedToTheEndAndClosed) {
    World world;
    auto& ads = world.system<AdNetworks>();
    ads.setAutoClose(false);  // as in the window: the player closes it
    SimulatedAdNetwork* network = ads.simulatedPrimary();
    ASSERT_NE(network, nullptr);
    int rewards = 0, closes = 0;
    // The first callback counts closes, the second rewards; the third is left empty.
    network->setListener({[&](AdFormat) { ++closes; }, [&] { ++rewards; }, nullptr});
    network->initialize();
    ASSERT_TRUE(network->show(AdFormat::Rewarded, "Revive:ReviveBride"));

    const Vec2 screen{540, 960};
    Rect close = adCloseRect(screen);
    Vec2 onClose{close.x + close.width / 2, close.y + close.height / 2};
    world.step(1.0f);
    EXPECT_FALSE(pressAd(ads, screen, onClose)) << "the countdown still runs";
    // Together with the step above, six seconds have passed, enough for the countdown to run out.
    for (int i = 0; i < 5; ++i) world.step(1.0f);
    ASSERT_TRUE(ads.showing());
    EXPECT_TRUE(ads.showing()->canClose());
    EXPECT_FALSE(pressAd(ads, screen, {10, 10})) << "a press beside the close control";
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(pressAd(ads, screen, onClose));
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(pressAd(ads, screen, onClose)) << "nothing left to close";
}

TEST(AdOverlay, CountdownThenACloseControlInsideTheScreen) {
    ShowingAd ad;
    ad.format = AdFormat::Rewarded;
    ad.secondsLeft = 2.2f;
    // Part seconds round up: 2.2 left reads as 3, so the text does not promise the close too
    // early.
    EXPECT_EQ(adStatusText(ad), "Reward in 3 s");
    ad.format = AdFormat::Interstitial;
    EXPECT_EQ(adStatusText(ad), "Close in 3 s");
    ad.secondsLeft = 0;
    EXPECT_EQ(adStatusText(ad), "Tap X to close");

    // The last size is small and wider than tall, where a fixed-size control could most easily
    // stick out.
    for (Vec2 screen : {Vec2{540, 960}, Vec2{1080, 1920}, Vec2{200, 150}}) {
        Rect close = adCloseRect(screen);
        EXPECT_GE(close.x, 0);
        EXPECT_LE(close.x + close.width, screen.x);
        EXPECT_LE(close.y + close.height, screen.y);
        // y grows upwards here, so the upper half means larger values, and the banner at y 0 sits
        // on the bottom edge.
        EXPECT_GT(close.y, screen.y / 2) << "in the upper half, where phones put it";
        EXPECT_GE(close.width, 48) << "big enough for a finger";
        Rect banner = bannerRect(screen);
        EXPECT_EQ(banner.y, 0);
        EXPECT_LE(banner.width, screen.x);
        EXPECT_NEAR(banner.width / banner.height, 320.0f / 50.0f, 1e-3f);
    }
}
