// The small ad placement components designers put on panels and buttons: the fail panel's
// interstitial asked once per showing or click however often the panel opens, the designer-named
// rewarded adapter, the promotion icon with any number of pictures, and the no-ads offer's show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Device.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "monetization/AdsManager.h"
#include "monetization/CrossProm.h"
#include "monetization/NoAdAnim.h"
#include "monetization/NoAdsPanel.h"
#include "monetization/RewardedAdAdapter.h"
#include "monetization/ShowAds.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Stands in for a designer's reward target. The adapter finds the method by the text "Grant", so
// reflect must register it under that name.
class Grants : public Component {
public:
    int granted = 0;
    void Grant() { ++granted; }
    void reflect(Reflector& r) override { r.operation("Grant", this, &Grants::Grant); }
};

class PlacementTest : public SessionTest {
protected:
    void SetUp() override { startSession(2); }
    // Reads the log without emptying it, so counts grow over a test: 4 and then 5 means one new
    // request. An empty placement matches any.
    int events(const std::string& kind, const std::string& placement = "") {
        int n = 0;
        for (auto& e : world->system<Platform>().events().events())
            if (e.kind == kind && (placement.empty() || e.fields.value("placement", "") == placement)) ++n;
        return n;
    }
    // Adding 0.5 rounds to the nearest step count. Without it, a division that lands just under a
    // whole number would lose a step; 2.6 s gives 52 steps.
    void run(float seconds) {
        for (int k = 0, n = static_cast<int>(seconds / 0.05f + 0.5f); k < n; ++k) world->step(0.05f);
    }
};

TEST_F(PlacementTest, ShowAdsAsksOncePerShowingOrPerClickNeverMore) {
    auto* ads = world->createObject("Ads")->addComponent<AdsManager>();
    ads->Initialize_AdNetworks();
    Object* panel = world->createObject("FailScreen");
    panel->addComponent<ShowAds>();
    for (int k = 0; k < 3; ++k) {
        panel->setActive(false);
        panel->setActive(true);
    }
    EXPECT_EQ(events("interstitial", "LevelFail_PanelShown"), 4);  // creation and three showings

    Object* buttonObject = world->createObject("RetryBtn");
    // Inactive while it is put together, so each later activation is a showing that the test makes
    // on purpose.
    buttonObject->setActive(false);
    auto* button = buttonObject->addComponent<Button>();
    // The same component as on the panel, but beside a Button it waits for the click. The requests
    // must stay at 4 through the four showings that follow.
    buttonObject->addComponent<ShowAds>();
    for (int k = 0; k < 3; ++k) {
        buttonObject->setActive(true);
        buttonObject->setActive(false);
    }
    buttonObject->setActive(true);
    EXPECT_EQ(events("interstitial", "LevelFail_PanelShown"), 4);  // a button asks only when pressed
    button->click();
    EXPECT_EQ(events("interstitial", "LevelFail_PanelShown"), 5);
    // One listener after four showings. If each showing added another, a single click would ask
    // for several ads.
    EXPECT_EQ(button->onClick.listenerCount(), 1);
}

TEST_F(PlacementTest, RewardedAdapterAsksWithItsPlacementAndRunsItsCallsOnTheReward) {
    auto* ads = world->createObject("Ads")->addComponent<AdsManager>();
    ads->Initialize_AdNetworks();
    auto* grants = world->createObject("Grants")->addComponent<Grants>();
    auto* adapter = world->createObject("Offer")->addComponent<RewardedAdAdapter>();
    adapter->PlacementName = "ChestBox : ThreeKeys";
    // One entry: the target component, the name of its registered operation and no argument.
    adapter->OnRewardComplete = {{grants, "Grant", nullptr}};
    adapter->CallRewardedAd();
    EXPECT_EQ(events("rewarded", "ChestBox : ThreeKeys"), 1);
    EXPECT_EQ(grants->granted, 0);
    // The reward comes only when the simulated ad has run, so asking alone leaves the count at 0
    // and time has to pass first.
    run(4);
    EXPECT_EQ(grants->granted, 1);
}

TEST_F(PlacementTest, CrossPromCyclesItsPicturesEveryTwoSecondsWhateverTheirNumber) {
    // 0 and 1 are the edge cases: with no picture or a single one the index must stay at 0 and not
    // run past the list.
    for (int pictures : {0, 1, 3}) {
        SCOPED_TRACE(pictures);
        // The fields are filled in before endConstruction, so the component has its pictures, icon
        // and animator by the time the first step runs.
        world->beginConstruction();
        Object* o = world->createObject("CrossProm" + std::to_string(pictures));
        auto* image = o->addComponent<UIImage>();
        auto* anim = o->addComponent<Animator>();
        auto* prom = o->addComponent<CrossProm>();
        prom->IconsSp.resize(pictures);
        prom->icon = image;
        prom->IconAnim = anim;
        world->endConstruction();
        std::vector<int> seen;
        run(0.5f);  // the cycle starts with the first frame; look half-way between changes
        // Looks at 2.5, 4.5, 6.5 and 8.5 s, half a second after the changes at 2, 4, 6 and 8 s.
        // Three pictures give 1, 2, 0, 1, the 0 being the wrap after the last one.
        for (int k = 0; k < 4; ++k) {
            run(2.0f);
            seen.push_back(prom->i);
        }
        std::vector<int> expected = pictures == 3 ? std::vector<int>{1, 2, 0, 1} : std::vector<int>{0, 0, 0, 0};
        EXPECT_EQ(seen, expected);
    }
    auto* prom = world->findObjectOfType<CrossProm>();
    ASSERT_TRUE(prom);
    prom->promoClick();
    EXPECT_EQ(events("openUrl"), 1);
}

TEST_F(PlacementTest, NoAdsShowThrowsTheBoxAgainEveryTwoAndAHalfSeconds) {
    world->beginConstruction();
    Object* panel = world->createObject("InAppPanel");
    // The panel stays inactive while it is built, so the show begins with the setActive(true)
    // below, when its parts are connected.
    panel->setActive(false);
    auto* offer = panel->addComponent<NoAdsPanel>();
    offer->CameraThrowAnim = world->createObject("CameraThrowAnim", panel);
    // Switched off by itself and not just through its parent, so activeSelf() turning true proves
    // that the offer switched it on.
    offer->CameraThrowAnim->setActive(false);
    auto* show = panel->addComponent<NoAdAnim>();
    Object* bride = world->createObject("Bride", panel);
    show->BrideAnim = &bride->transform();
    show->BoxThrow = world->createObject("BoxThrow", panel);
    show->BoxThrow->setActive(false);
    world->endConstruction();
    bride->transform().setLocalPosition({3, 1, 0});
    panel->setActive(true);
    EXPECT_TRUE(offer->CameraThrowAnim->activeSelf());
    EXPECT_TRUE(show->BoxThrow->activeSelf());
    EXPECT_EQ(bride->transform().localPosition().x, 0.0f);
    // Moves the bride away again after the show has begun. Only another round can bring x from 2
    // back to 0, and the 2.6 s that follow reach just past the 2.5 s mark.
    bride->transform().setLocalPosition({2, 0, 0});
    run(2.6f);
    EXPECT_EQ(bride->transform().localPosition().x, 0.0f);  // put back, and the box thrown again
    EXPECT_TRUE(show->BoxThrow->activeSelf());
}

}  // namespace
