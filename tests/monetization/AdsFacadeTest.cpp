// The ad facade against the simulated networks: which network serves, the spacing timers, the
// rewarded fallback to an interstitial, when a reward runs (and when it never does), banners,
// app-open ads, the privacy link, the memory rule and the one-time device report.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Ads.h"
#include "engine/Device.h"
#include "engine/Services.h"
#include "monetization/AdConstants.h"
#include "monetization/AdsManager.h"
#include "monetization/AnalyticsManager.h"
#include "monetization/ConsentManager.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Drives the ad facade through requests, passing time and app switches, and reads the outcome from
// the simulated networks, the facade's timers and the platform's event log. Each build starts a
// new session with a chosen memory size, so a case inherits no timer or stock from the one before.
// Tests set the stock first, then make a request, then let seconds pass so that the ad closes
// itself and its callbacks run. The spacing timers hold moments on the world clock and not
// remaining durations.
constexpr float kFrame = 0.125f;

class AdsFacadeTest : public SessionTest {
protected:
    void SetUp() override { build(8192); }

    // Starts over with a device of the given memory. Passing false leaves the networks unstarted,
    // for tests that must store settings or watch the events before Initialize_AdNetworks runs.
    void build(int memoryMB, bool initialize = true) {
        TearDown();
        startSession(1);
        // Set before the networks are initialised, because the memory size decides whether the
        // primary starts.
        world->system<Platform>().fakeDevice()->profile.systemMemoryMB = memoryMB;
        ads = world->createObject("Ads")->addComponent<AdsManager>();
        if (initialize) ads->Initialize_AdNetworks();
        frames(1);
        // Throws away the events of the start-up, so that later checks see just what the test
        // itself caused.
        world->system<Platform>().events().take();
    }

    void TearDown() override { endSession(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(kFrame);
    }
    // A frame of 0.125 s is exact in binary, so the clock gathers no rounding error: 4 s are 32
    // whole frames. The added half rounds to the nearest frame.
    void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }
    double clock() const { return world->time().time(); }

    SimulatedAdNetwork& primary() { return *world->system<AdNetworks>().simulatedPrimary(); }
    SimulatedAdNetwork& secondary() { return *world->system<AdNetworks>().simulatedSecondary(); }
    // Starts from the current stock, so the banner and app-open settings stay as they were.
    void stock(SimulatedAdNetwork& n, bool interstitial, bool rewarded, bool earn = true) {
        SimulatedAdStock s = n.currentStock();
        s.interstitial = interstitial;
        s.rewarded = rewarded;
        s.earnReward = earn;
        n.setStock(s);
    }
    // Empties the whole event log and not just the wanted kind. Events of other kinds from the
    // same stretch are lost, so a second call for another kind finds only what came later.
    std::vector<PlatformEvent> take(const std::string& kind) {
        std::vector<PlatformEvent> out;
        for (auto& e : world->system<Platform>().events().take())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    std::optional<ShowingAd> showing() { return world->system<AdNetworks>().showing(); }

    AdsManager* ads = nullptr;
};

// Covers the order of the networks and the bookkeeping: a shown interstitial pushes both timers,
// while a request that shows nothing leaves the spacing as it was.
TEST_F(AdsFacadeTest, InterstitialAsksThePrimaryFirstAndPushesBothTimers) {
    struct Case {
        bool primaryHas, secondaryHas, removed;
        const char* network;  // null: nothing shows
    };
    const Case cases[] = {
        {true, true, false, "primary"},
        {false, true, false, "secondary"},
        {false, false, false, nullptr},
        {true, true, true, nullptr},
    };
    for (const Case& c : cases) {
        build(8192);
        stock(primary(), c.primaryHas, true);
        stock(secondary(), c.secondaryHas, true);
        world->store().setInt("RemoveAds", c.removed ? 1 : 0);
        // Moves the clock past the timers' start, so that the spacing cannot be the reason when
        // nothing shows.
        seconds(1);
        // A pending reward put in by hand, to see that the request drops it whether or not an ad
        // appears.
        ads->OnRewardComplete = [] {};
        ads->ShowInterstitial("Gameplay_FinishLine");
        EXPECT_FALSE(ads->OnRewardComplete) << "an interstitial drops a pending reward";
        EXPECT_EQ(AnalyticsManager::PlacementName, "Gameplay_FinishLine");
        auto ad = showing();
        ASSERT_EQ(ad.has_value(), c.network != nullptr) << c.primaryHas << c.secondaryHas << c.removed;
        if (!ad) {
            EXPECT_FLOAT_EQ(ads->InterstitialTimer, 0);
            continue;
        }
        EXPECT_EQ(ad->network, c.network);
        EXPECT_EQ(ad->format, AdFormat::Interstitial);
        // The next interstitial is due 20 s after this moment, the next app-open ad 5 s after it.
        EXPECT_FLOAT_EQ(ads->InterstitialTimer, static_cast<float>(clock()) + 20);
        EXPECT_FLOAT_EQ(ads->AppOpenTimer, static_cast<float>(clock()) + 5);
    }
}

TEST_F(AdsFacadeTest, TheFacadeTimerHoldsTheNextInterstitialBackUntilTheClockIsPastIt) {
    ads->ShowInterstitial("A");
    ASSERT_TRUE(showing());
    float until = ads->InterstitialTimer;
    // The simulated ad counts down 3 s, so after 4 s it is gone and only the timer can hold back
    // the next one.
    seconds(4);
    EXPECT_FALSE(showing()) << "closed by itself after the countdown";
    EXPECT_FALSE(ads->HasInterstitial());
    ads->ShowInterstitial("B");
    EXPECT_FALSE(showing());
    // Runs the 16 s that remain of the 20 plus one frame, because the clock must be past the timer
    // and not just level with it.
    seconds(until - static_cast<float>(clock()) + kFrame);
    EXPECT_TRUE(ads->HasInterstitial());
    ads->ShowInterstitial("C");
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->placement, "C");
}

// The stock decides whether the viewer earns the reward. The callback must run when the ad has
// been watched, not when it opens, and stays stored if the ad ends unearned.
TEST_F(AdsFacadeTest, RewardedRunsTheRewardOnceWhenEarnedAndNeverWhenClosedEarly) {
    for (bool earn : {true, false}) {
        build(8192);
        stock(primary(), true, true, earn);
        int granted = 0;
        seconds(2);
        ads->ShowRewarded([&] { ++granted; }, "Revive : Again");
        ASSERT_TRUE(showing());
        EXPECT_EQ(showing()->format, AdFormat::Rewarded);
        EXPECT_FLOAT_EQ(ads->InterstitialTimer, static_cast<float>(clock()) + 20) << "no interstitial right after";
        EXPECT_EQ(granted, 0) << "nothing before the ad is watched";
        seconds(5);
        EXPECT_EQ(granted, earn ? 1 : 0);
        EXPECT_EQ(static_cast<bool>(ads->OnRewardComplete), !earn) << "a reward not earned stays pending";
        EXPECT_EQ(take("reward").size(), earn ? 1u : 0u);
    }
}

TEST_F(AdsFacadeTest, RewardedWithoutARewardedAdFallsBackToAnInterstitialThatCarriesTheReward) {
    stock(primary(), false, false);
    stock(secondary(), true, false);
    // Closes the spacing on purpose, so that an interstitial shown for the rewarded request can
    // only come from the waiver.
    ads->ShowInterstitial("Earlier");  // the spacing is now closed for 20 s
    seconds(4);
    int granted = 0;
    ads->ShowRewarded([&] { ++granted; }, "Shop : Dress");
    ASSERT_TRUE(showing()) << "the spacing is waived for the fallback";
    EXPECT_EQ(showing()->format, AdFormat::Interstitial);
    EXPECT_EQ(showing()->network, "secondary");
    // The fallback has no reward of its own to earn: the callback runs when the interstitial
    // closes.
    seconds(4);
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(ads->OnRewardComplete);

    // Nothing at all in stock: silence, and the reward waits until the next request replaces it.
    stock(secondary(), false, false);
    // The callbacks add 10 and 100, so the total would tell which of them ran: 11 for the first,
    // 101 for the second, and 1 as long as neither has.
    ads->ShowRewarded([&] { granted += 10; }, "Shop : Dress");
    EXPECT_FALSE(showing());
    EXPECT_TRUE(ads->OnRewardComplete);
    ads->ShowRewarded([&] { granted += 100; }, "Shop : Shoes");
    stock(secondary(), true, false);
    frames(1);
    EXPECT_EQ(granted, 1) << "a pending reward is not granted by stock arriving";
    ads->ShowInterstitial("Gameplay_FinishLine");
    seconds(4);
    EXPECT_EQ(granted, 1) << "an interstitial request drops the pending reward";
}

// Without a connection the request ends with the toast. The callback is not stored, so it cannot
// run later for a video nobody watched.
TEST_F(AdsFacadeTest, OfflineRewardedRequestShowsTheToastAndNeverKeepsTheCallback) {
    world->system<Platform>().fakeDevice()->profile.internetReachability = NetworkReachability::NotReachable;
    int granted = 0;
    ads->ShowRewarded([&] { ++granted; }, "LevelFail : Skip");
    auto toasts = take("toast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].fields["text"], "Sorry, No Internet Connection!");
    EXPECT_EQ(toasts[0].fields["long"], true);
    EXPECT_FALSE(ads->OnRewardComplete);
    EXPECT_FALSE(showing());
    // Back online with 5 s to spare, to catch a reward that was merely postponed.
    world->system<Platform>().fakeDevice()->profile.internetReachability = NetworkReachability::ViaLocalArea;
    seconds(5);
    EXPECT_EQ(granted, 0);
}

// The reward asks for another ad while the facade is still finishing the first. The facade must
// not clear its stored callback after running it, or the new request would be lost.
TEST_F(AdsFacadeTest, ARewardThatAsksForTheNextAdKeepsThatRequestPending) {
    stock(primary(), true, true);
    int second = 0;
    ads->ShowRewarded(
        [&] {
            // Emptied inside the callback, so the second request finds no ad and has to stay
            // pending, where it can be checked.
            stock(primary(), false, false);
            stock(secondary(), false, false);
            ads->ShowRewarded([&] { ++second; }, "Second");
        },
        "First");
    seconds(4);
    EXPECT_TRUE(ads->OnRewardComplete) << "the reward's own request is not wiped when the first one is cleared";
    EXPECT_EQ(AnalyticsManager::PlacementName, "Second");
}

TEST_F(AdsFacadeTest, BannerPrefersThePrimaryOnceItsBannerHasLoaded) {
    // Records the wish and creates the banner at once, but it becomes visible only after a frame,
    // when it has loaded.
    ads->ShowBanner();
    EXPECT_TRUE(ads->BannerStatus);
    EXPECT_TRUE(primary().bannerCreated());
    frames(1);
    EXPECT_TRUE(primary().bannerVisible());
    EXPECT_FALSE(secondary().bannerVisible()) << "one banner at a time";

    // The primary has none: the secondary fills the slot.
    ads->DestroyBanner();
    EXPECT_FALSE(ads->BannerStatus);
    EXPECT_FALSE(primary().bannerCreated());
    SimulatedAdStock none = primary().currentStock();
    none.banner = false;
    primary().setStock(none);
    ads->ShowBanner();
    frames(1);
    EXPECT_FALSE(primary().bannerVisible());
    EXPECT_TRUE(secondary().bannerVisible());

    // An app-open ad hides it for its duration.
    seconds(6);
    ads->onAppForeground();
    ASSERT_TRUE(showing());
    // The wish for a banner outlasts the full-screen ad, so the banner returns by itself once the
    // ad has closed.
    EXPECT_FALSE(secondary().bannerVisible());
    seconds(4);
    EXPECT_TRUE(secondary().bannerVisible());

    ads->DestroyBanner();
    world->store().setInt("RemoveAds", 1);
    ads->ShowBanner();
    frames(1);
    EXPECT_FALSE(ads->BannerStatus) << "no banner is even wanted while ads are removed";
    EXPECT_FALSE(secondary().bannerVisible());
}

// Each case but the first takes away one condition, so a wrong result points to the check that
// failed.
TEST_F(AdsFacadeTest, AppOpenNeedsTheClockPastItsTimerAndNoFamilyOrRemovedAds) {
    struct Case {
        const char* what;
        bool family, removed, loaded;
        float waitFirst;
        bool shows;
    };
    const Case cases[] = {
        {"plain", false, false, true, 1, true},
        {"for a family", true, false, true, 1, false},
        {"ads removed", false, true, true, 1, false},
        {"none loaded", false, false, false, 1, false},
    };
    for (const Case& c : cases) {
        build(8192);
        ads->IsForFamily = c.family;
        world->store().setInt("RemoveAds", c.removed ? 1 : 0);
        SimulatedAdStock s = secondary().currentStock();
        s.appOpen = c.loaded;
        secondary().setStock(s);
        seconds(c.waitFirst);
        // Goes through the platform's own background and foreground change instead of calling
        // onAppForeground, so the connection between the two is tested as well.
        world->system<Platform>().goToBackground();
        world->system<Platform>().returnToForeground();
        EXPECT_EQ(showing().has_value(), c.shows) << c.what;
        if (c.shows) {
            EXPECT_EQ(showing()->format, AdFormat::AppOpen);
            EXPECT_EQ(showing()->network, "secondary") << "only the secondary serves app-open ads";
            EXPECT_FLOAT_EQ(ads->AppOpenTimer, static_cast<float>(clock()) + 5);
        }
    }

    // Within NextAppOpenDelay of a shown ad, and right after visiting the privacy link: none.
    build(8192);
    seconds(1);
    ads->onAppForeground();
    // The ad has closed itself after its 3 s, but the 5 s timer still has 1 s to go.
    seconds(4);
    ads->onAppForeground();
    EXPECT_FALSE(showing()) << "4 s after the last one";
    // 6 s after the shown ad the timer has run out, so the refusal that follows comes from the
    // visit to the privacy link alone.
    seconds(2);
    ads->VisitPrivacyPolicy();
    ads->onAppForeground();
    EXPECT_FALSE(showing()) << "back from the browser";
}

// Switching auto-show on serves an ad already in stock within the call itself. With none in stock
// the facade waits for the network to report one.
TEST_F(AdsFacadeTest, AutoShowShowsALoadedAppOpenAdAtOnceAndOneThatArrivesLater) {
    seconds(1);
    ads->SetAppOpenAutoShow(true);
    ASSERT_TRUE(showing());
    seconds(4);
    ads->SetAppOpenAutoShow(false);
    SimulatedAdStock s = secondary().currentStock();
    s.appOpen = false;
    secondary().setStock(s);
    // Brings the time since the shown ad to 7 s, past the 5 s spacing, so that the empty stock is
    // the one thing holding the next ad back.
    seconds(3);
    ads->SetAppOpenAutoShow(true);
    EXPECT_FALSE(showing());
    s.appOpen = true;
    // No frame runs between this line and the check, so the load report itself must trigger the
    // show.
    secondary().setStock(s);
    EXPECT_TRUE(showing()) << "shown as soon as it has loaded";
}

TEST_F(AdsFacadeTest, PrivacyLinkOpensInTheBrowserOrToastsWhenMissing) {
    ads->PrivacyPolicy = "https://example.com/privacy";
    ads->VisitPrivacyPolicy();
    auto links = take("openUrl");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].fields["url"], "https://example.com/privacy");

    ads->PrivacyPolicy.clear();
    ads->VisitPrivacyPolicy();
    auto toasts = take("toast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].fields["text"], "PrivacyPolicy is missing!");
    EXPECT_EQ(toasts[0].fields["long"], false);
}

// Memory is divided by 1024 and rounded up to a tenth: 1900 MB is 1.855 and becomes 1.9, 2000 MB
// is 1.953 and becomes 2.0. The primary needs 2.0 unless the stored settings allow smaller
// devices; the secondary starts in each case.
TEST_F(AdsFacadeTest, RamSizeIsGigabytesRoundedUpToATenthAndDecidesThePrimary) {
    struct Case {
        int memoryMB;
        bool allowSmall;
        float ramSize;
        bool primaryStarts;
    };
    const Case cases[] = {
        {8192, false, 8.0f, true},  {3000, false, 3.0f, true},  // 29.3 -> 30
        {2048, false, 2.0f, true},  {2000, false, 2.0f, true},  // 19.53 -> 20
        {1900, false, 1.9f, false}, {1900, true, 1.9f, true},
    };
    for (const Case& c : cases) {
        AdsRemoteSettings settings;
        settings.ShowMaxOn2GBDevices = c.allowSmall;
        build(c.memoryMB, false);
        // The settings must be in the store before the networks are initialised, since that is
        // when the choice is made.
        world->store().setString("RemoteValues", settings.ToJson());
        ads->Initialize_AdNetworks();
        EXPECT_NEAR(ads->RamSize, c.ramSize, 1e-5) << c.memoryMB;
        EXPECT_EQ(primary().initialized(), c.primaryStarts) << c.memoryMB << " " << c.allowSmall;
        EXPECT_TRUE(secondary().initialized());
    }
}

// 16384 MB would be 16 GB but is reported as 8GB. The report goes out during initialisation and
// leaves a flag in the store that blocks the next one.
TEST_F(AdsFacadeTest, DeviceReportIsSentOncePerInstallWithTheMemoryClampedTo8GB) {
    build(16384, false);
    ads->Initialize_AdNetworks();
    // Read from the log directly, because the order across two kinds of event matters and take()
    // returns a single kind.
    auto events = world->system<Platform>().events().take();
    std::vector<std::string> seen;
    for (auto& e : events)
        if (e.kind == "analytics" || e.kind == "analytics_dimension") seen.push_back(e.toJson()["fields"].dump());
    EXPECT_EQ(seen, (std::vector<std::string>{
                        R"({"name":"Extras","params":"{\"Monetization\":{\"Version\":\"2.6.0\"}}"})",
                        R"({"index":1,"value":"8GB"})",
                        R"({"index":2,"value":"NotRequired"})",
                    }));
    EXPECT_EQ(world->store().getInt("ReportDeviceInfo", 0), 1);
    ads->ReportDeviceInfo();
    EXPECT_TRUE(take("analytics").empty()) << "once per install";

    // In the consent region the decision is reported first.
    world->store().deleteKey("ReportDeviceInfo");
    ConsentManager::isEurArea = true;
    ConsentManager::isPersonalized = false;
    ads->ReportDeviceInfo();
    auto analytics = take("analytics");
    // The consent decision and the general entry; the two dimension events are another kind and
    // are not counted.
    ASSERT_EQ(analytics.size(), 2u);
    EXPECT_EQ(analytics[0].fields["params"], R"({"Consent":"Denied"})");
}

// The query changes its own answer: the first call finds no key, writes 1 and returns false, and
// later calls return true. Calling it an extra time would therefore use up the first answer.
TEST_F(AdsFacadeTest, ShowAppOpenAfterwardsIsFalseOnlyOnTheFirstQueryOfAnInstall) {
    EXPECT_FALSE(world->store().hasKey("ShowAppOpen"));
    EXPECT_FALSE(AdConstants::ShowAppOpenAfterwards());
    EXPECT_EQ(world->store().getInt("ShowAppOpen", 0), 1);
    EXPECT_TRUE(AdConstants::ShowAppOpenAfterwards());

    EXPECT_FALSE(AdConstants::PolicyAccepted());
    AdConstants::AcceptPolicy();
    EXPECT_TRUE(AdConstants::PolicyAccepted());
    // The store counts its saves, which shows that acceptance is written out and not just held in
    // memory. The cast throws if the session uses another kind of store.
    EXPECT_GT(dynamic_cast<MemoryStore&>(world->store()).saves, 0) << "acceptance is saved at once";
}

TEST_F(AdsFacadeTest, ASecondFacadeRemovesItselfAndTheFirstStaysTheInstance) {
    auto* other = world->createObject("Ads 2")->addComponent<AdsManager>();
    // The check for removal comes after a frame. The second facade may be gone by then, so its
    // pointer is only compared and not followed.
    frames(1);
    EXPECT_EQ(AdsManager::Instance.get(), ads);
    EXPECT_NE(other, ads);
    EXPECT_EQ(world->find("Ads 2"), nullptr);
}

// Runs one network by itself, without a world: time passes through advance() and the listener
// counts the callbacks.
TEST(SimulatedAdNetwork, AWindowedBuildWaitsForTheCloseControl) {
    SimulatedAdNetwork n("primary");
    n.initialize();
    // Turns off the closing by itself that the other tests rely on.
    n.autoClose = false;
    int closed = 0, earned = 0;
    n.setListener({[&](AdFormat) { ++closed; }, [&] { ++earned; }, nullptr});
    ASSERT_TRUE(n.show(AdFormat::Rewarded, "Revive : Again"));
    EXPECT_FALSE(n.isReady(AdFormat::Interstitial)) << "one full-screen ad at a time";
    EXPECT_FALSE(n.close()) << "no close control during the countdown";
    n.advance(1.0f);
    // One second of the 3 s countdown has passed, which leaves 2.
    EXPECT_FLOAT_EQ(n.showing()->secondsLeft, 2.0f);
    // Far more than the rest of the countdown, to show that the ad stays open at zero and then
    // allows closing.
    n.advance(5.0f);
    ASSERT_TRUE(n.showing()) << "waits for the viewer";
    EXPECT_TRUE(n.showing()->canClose());
    EXPECT_TRUE(n.close());
    EXPECT_EQ(earned, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(n.showing());

    SimulatedAdNetwork idle("secondary");
    EXPECT_FALSE(idle.isReady(AdFormat::Interstitial)) << "nothing loads before the network starts";
    EXPECT_FALSE(idle.show(AdFormat::Interstitial, "x"));
}

}  // namespace
