// A rewarded placement asks the facade with its placement text and grants what content wired to it
// only when the reward is earned.
#include <gtest/gtest.h>

#include "engine/Device.h"
#include "engine/UI.h"
#include "monetization/AdsManager.h"
#include "monetization/RewardVideoAdCaller_CB.h"
#include "session/GameSession.h"

using namespace engine;

namespace {

// What a reward grants, as operations content can wire to it.
class Grants : public Component {
public:
    std::vector<std::string>* ran = nullptr;
    void Grant() { ran->push_back("Grant"); }
    void OnClick() { ran->push_back("OnClick"); }
    void reflect(Reflector& r) override {
        r.operation("Grant", this, &Grants::Grant);
        r.operation("OnClick", this, &Grants::OnClick);
    }
};

TEST(RewardCaller, AsksWithItsPlacementAndRunsTheWiredCallsOnlyOnReward) {
    GameSession session;
    World& world = session.world();
    auto* ads = world.createObject("Ads")->addComponent<AdsManager>();
    ads->Initialize_AdNetworks();
    std::vector<std::string> ran;
    auto* grants = world.createObject("Grants")->addComponent<Grants>();
    grants->ran = &ran;
    auto* caller = world.createObject("Magnet")->addComponent<RewardVideoAdCaller_CB>();
    caller->_RewardEvent._RewardPurpose = RewardEvent::RewardPurpose::Magnet;
    caller->_RewardEvent.RewardName = "Pull";
    caller->OnWatchVideoSuccess = {{grants, "Grant", nullptr}, {grants, "OnClick", nullptr}};
    auto watch = [&] {
        for (int i = 0; i < 40; ++i) world.step(0.1f);
    };

    world.system<Platform>().events().take();
    caller->CallRewardedVideo();
    std::vector<PlatformEvent> asked;
    for (auto& e : world.system<Platform>().events().take())
        if (e.kind == "rewarded") asked.push_back(e);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fields["placement"], "Magnet : Pull");
    EXPECT_EQ(asked[0].fields["shown"], true);
    EXPECT_TRUE(ran.empty()) << "nothing is granted before the reward is earned";
    watch();
    EXPECT_EQ(ran, (std::vector<std::string>{"Grant", "OnClick"}));

    // A reward arriving after the caller is gone grants nothing and does not crash.
    ran.clear();
    caller->CallRewardedVideo();
    world.destroyImmediate(&caller->object());
    watch();
    EXPECT_TRUE(ran.empty());
}

TEST(RewardCaller, PlacementNeedsAName) {
    RewardEvent e;
    e._RewardPurpose = RewardEvent::RewardPurpose::Gameplay;
    EXPECT_FALSE(e.GetPlacement().has_value());
    e.RewardName = "Stage";
    EXPECT_EQ(e.GetPlacement().value_or(""), "Gameplay : Stage");
}

}  // namespace
