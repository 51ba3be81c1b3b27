// The ad facade: one long-lived instance, made in the first scene and kept through every scene
// load, through which the game shows banners, interstitials, rewarded and app-open ads. The
// primary network is always asked first; the secondary is the fallback and alone serves app-open
// ads. Rewards are granted only inside the callback a request hands over, which may never run.
#pragma once

#include <functional>
#include <string>

#include "engine/Ads.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "monetization/AdsIntervalManager.h"
#include "monetization/AdsRemoteSettings.h"

namespace engine {
class World;
}

class AdsManager : public engine::Component {
public:
    static engine::Ref<AdsManager> Instance;

    std::string PrivacyPolicy = "https://aisledash.example.com/privacy";
    // Designer settings the game logic never reads; the networks of a real build would.
    std::string PrimaryBannerId, PrimaryInterstitialId, PrimaryRewardedId;
    std::string SecondaryBannerId, SecondaryInterstitialId, SecondaryRewardedId, SecondaryAppOpenId;
    std::string BannerPosition = "Bottom";
    engine::Vec2 BannerSize{320, 50};
    engine::Color BannerBackground{0, 0, 0, 0};
    bool IsForFamily = false;

    bool BannerStatus = false;
    bool AppOpenAutoShow = false;
    std::function<void()> OnRewardComplete;
    float InterstitialTimer = 0;
    float AppOpenTimer = 0;
    int NextAppOpenDelay = 5;
    float RamSize = -1;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void start() override;
    void onDestroy() override;

    // Never null once read: the stored "RemoteValues" of an earlier run, or the defaults.
    static AdsRemoteSettings& RemoteSettings();
    static void ResetStatics();
    // The world whose store, platform and services the facade's static helpers use. Game
    // start-up binds it; without a binding the live instance's world is used.
    static void Bind(engine::World* world);
    static engine::World* BoundWorld();

    // Game code calls this only through AdsIntervalManager::ShowInterstitial.
    void ShowInterstitial(const std::string& placementName);
    void ShowRewarded(std::function<void()> UserReward, const std::string& placementName);
    bool HasInterstitial();
    void ShowBanner();
    void DestroyBanner();
    void SetAppOpenAutoShow(bool value);
    void VisitPrivacyPolicy();
    // While an app-open ad or the no-internet notice covers the screen, banners step aside.
    void hideBanners();
    void RestoreBanners();

    // After the privacy policy is accepted: analytics, remote settings, consent, then the ad
    // networks (the primary only where the memory rule of the settings allows it), and last the
    // one-time device report.
    void Initialize_AdNetworks();
    bool isInitialized() const { return initialized; }
    void ReportDeviceInfo();

    // The application came back to the foreground.
    void onAppForeground();
    double GameClock() const;
    // The facade at a glance, for dumps and a front end: timers, gates, the pending reward, the
    // remote settings and the ad on screen.
    engine::Json state();

private:
    engine::AdNetworks& networks();
    void listenTo(engine::AdNetwork& network);
    void pushTimers();
    void showInterstitialGated(const std::string& placementName);
    bool showAppOpen();
    void onAdClosed(engine::AdFormat format);
    void onRewardEarned();
    void runReward();
    void onRemoteFetched(bool ok);
    void event(const std::string& kind, engine::Json fields);
    bool bannersHidden() const;
    void onBannerLoaded(engine::AdNetwork& source);
    // Writes the banner's state; unless `always`, only when the network showing it changed.
    void reportBanner(bool always);

    bool initialized = false;
    bool appOpenShowing = false;
    std::string bannerShownBy;
};
