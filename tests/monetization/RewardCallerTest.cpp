// A rewarded placement asks the facade with its placement text and grants what content wired to it
// only when the reward is earned.
#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/GameTypes.h"
#include "engine/Device.h"
#include "engine/UI.h"
#include "monetization/AdsManager.h"
#include "monetization/RewardVideoAdCaller_CB.h"

using namespace engine;

namespace {

TEST(RewardCaller, AsksWithItsPlacementAndRunsTheWiredCallsOnlyOnReward) {
    app::resetProcessStatics();
    World world;
    app::registerGameTypes(world.types());
    auto* ads = world.createObject("Ads")->addComponent<AdsManager>();
    std::vector<std::string> ran;
    world.system<UISystem>().setCallHandler([&](Component&, const std::string& call) {
        ran.push_back(call);
        return true;
    });
    auto* caller = world.createObject("Magnet")->addComponent<RewardVideoAdCaller_CB>();
    caller->_RewardEvent._RewardPurpose = RewardEvent::RewardPurpose::Magnet;
    caller->_RewardEvent.RewardName = "Pull";
    caller->OnWatchVideoSuccess = {"MagnetController.Grant", "SoundManager.OnClick"};

    caller->CallRewardedVideo();
    auto events = world.system<Platform>().events().take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "rewarded");
    EXPECT_EQ(events[0].fields["placement"], "Magnet : Pull");
    EXPECT_TRUE(ran.empty()) << "nothing is granted before the reward is earned";

    ASSERT_TRUE(ads->OnRewardComplete);
    ads->OnRewardComplete();
    EXPECT_EQ(ran, (std::vector<std::string>{"MagnetController.Grant", "SoundManager.OnClick"}));

    // A reward arriving after the caller is gone grants nothing and does not crash.
    caller->CallRewardedVideo();
    world.destroyImmediate(&caller->object());
    ran.clear();
    ads->OnRewardComplete();
    EXPECT_TRUE(ran.empty());
    app::resetProcessStatics();
}

TEST(RewardCaller, PlacementNeedsAName) {
    RewardEvent e;
    e._RewardPurpose = RewardEvent::RewardPurpose::Gameplay;
    EXPECT_FALSE(e.GetPlacement().has_value());
    e.RewardName = "Stage";
    EXPECT_EQ(e.GetPlacement().value_or(""), "Gameplay : Stage");
}

}  // namespace
