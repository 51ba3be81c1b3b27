// The ad facade: one long-lived instance through which every banner, interstitial and rewarded
// request goes. The ad networks are not connected yet, so requests are recorded and none shows.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"

class AdsManager : public engine::Component {
public:
    static engine::Ref<AdsManager> Instance;

    bool BannerStatus = false;
    bool AppOpenAutoShow = false;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void onDestroy() override;

    void ShowBanner();
    void DestroyBanner();
    void SetAppOpenAutoShow(bool value) { AppOpenAutoShow = value; }
    void ShowInterstitial(const std::string& placementName);
    // The reward runs once the viewer has earned it, or never. No network is connected yet, so
    // the request is recorded and stays pending.
    void ShowRewarded(std::function<void()> UserReward, const std::string& placementName);

    std::function<void()> OnRewardComplete;
};

// The game's gate in front of interstitials.
class AdsIntervalManager : public engine::Component {
public:
    static bool CanShow;
    static void ShowInterstitial(const std::string& placementName);
};
