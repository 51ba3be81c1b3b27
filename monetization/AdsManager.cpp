#include "monetization/AdsManager.h"

#include "engine/Device.h"
#include "engine/World.h"

using namespace engine;

Ref<AdsManager> AdsManager::Instance;
bool AdsIntervalManager::CanShow = false;

void AdsManager::reflect(Reflector& r) {
    r.field("BannerStatus", BannerStatus);
    r.field("AppOpenAutoShow", AppOpenAutoShow);
}

void AdsManager::awake() {
    if (Instance && Instance.get() != this) {
        world().destroy(&object());
        return;
    }
    Instance = this;
    world().dontDestroyOnLoad(&object());
}

void AdsManager::onDestroy() {
    if (Instance.get() == this) Instance.reset();
}

void AdsManager::ShowBanner() {
    BannerStatus = true;
    world().system<Platform>().events().add("banner", {{"status", "requested"}, {"shown", false}});
}

void AdsManager::DestroyBanner() {
    BannerStatus = false;
    world().system<Platform>().events().add("banner", {{"status", "destroyed"}});
}

void AdsManager::ShowInterstitial(const std::string& placementName) {
    // No network is connected, so nothing is ever ready to show.
    world().system<Platform>().events().add("interstitial", {{"placement", placementName}, {"shown", false}});
}

void AdsManager::ShowRewarded(std::function<void()> UserReward, const std::string& placementName) {
    OnRewardComplete = std::move(UserReward);
    world().system<Platform>().events().add("rewarded", {{"placement", placementName}, {"shown", false}});
}

void AdsIntervalManager::ShowInterstitial(const std::string& placementName) {
    if (auto* ads = AdsManager::Instance.get()) ads->ShowInterstitial(placementName);
}
