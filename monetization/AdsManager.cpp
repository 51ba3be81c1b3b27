/*
 * Chooses between two ad networks for each banner, interstitial, rewarded or app-open ad, and
 * reports the outcome as events. The primary is preferred and the secondary fills in, except for
 * app-open ads, which come from the secondary alone. Two timers on the game clock space out
 * full-screen ads, and a single pending callback holds a reward until a network signal releases
 * it. awake connects those signals, and Initialize_AdNetworks starts the networks with settings
 * that are read from the store and refreshed from the cloud.
 */
#include "monetization/AdsManager.h"

#include "engine/StaticReset.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/Device.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "monetization/AdConstants.h"
#include "monetization/AnalyticsManager.h"
#include "monetization/ConsentManager.h"
#include "monetization/InternetPanelManager.h"
#include "monetization/MobileToast.h"
#include "monetization/SafeCallback.h"
#include "shared/GameData.h"
#include "shared/SharedTypes.h"
#include "shared/SingleInstance.h"

using namespace engine;

Ref<AdsManager> AdsManager::Instance;

namespace {

World* boundWorld = nullptr;
// Empty until RemoteSettings is first called, which tells "not loaded yet" apart from default
// values.
std::optional<AdsRemoteSettings> remoteSettings;

KeyValueStore& facadeStore() {
    World* w = AdsManager::BoundWorld();
    return w ? w->store() : GameData::Store();
}

void facadeLog(const std::string& text, bool error = false) {
    if (World* w = AdsManager::BoundWorld()) {
        if (error)
            w->log().error(text);
        else
            w->log().debug(text);
    }
}

}  // namespace

void AdsManager::Bind(World* world) { boundWorld = world; }

// An explicitly bound world wins over the live facade's own. With neither the result is null, so
// callers must check it.
World* AdsManager::BoundWorld() {
    if (boundWorld) return boundWorld;
    AdsManager* live = Instance.get();
    return live ? &live->world() : nullptr;
}

// Drops the facade and the cached settings, so the next query reads the store again. The bound
// world is left as it is.
void AdsManager::ResetStatics() {
    Instance.reset();
    remoteSettings.reset();
}
static const StaticReset resetAdsStatics(&AdsManager::ResetStatics);

// Loads the settings on first use, from the store if it has them, or else from defaults that are
// written back. It returns a reference to the cache, so assigning through it, as onRemoteFetched
// does, changes what later callers read.
AdsRemoteSettings& AdsManager::RemoteSettings() {
    if (!remoteSettings) {
        KeyValueStore& store = facadeStore();
        std::string text;
        if (store.hasKey("RemoteValues")) {
            text = store.getString("RemoteValues", "");
            std::string error;
            remoteSettings = AdsRemoteSettings::FromJson(text, &error);
            if (!error.empty()) facadeLog("stored \"RemoteValues\": " + error, true);
        } else {
            remoteSettings = AdsRemoteSettings();
            text = remoteSettings->ToJson();
            store.setString("RemoteValues", text);
        }
        facadeLog("Local RemoteValues : " + text);
    }
    return *remoteSettings;
}

void AdsManager::reflect(Reflector& r) {
    r.field("PrivacyPolicy", PrivacyPolicy);
    r.field("PrimaryBannerId", PrimaryBannerId);
    r.field("PrimaryInterstitialId", PrimaryInterstitialId);
    r.field("PrimaryRewardedId", PrimaryRewardedId);
    r.field("SecondaryBannerId", SecondaryBannerId);
    r.field("SecondaryInterstitialId", SecondaryInterstitialId);
    r.field("SecondaryRewardedId", SecondaryRewardedId);
    r.field("SecondaryAppOpenId", SecondaryAppOpenId);
    r.field("BannerPosition", BannerPosition);
    r.field("BannerSize", BannerSize);
    r.field("BannerBackground", BannerBackground);
    r.field("IsForFamily", IsForFamily);
    r.field("BannerStatus", BannerStatus);
    r.field("AppOpenAutoShow", AppOpenAutoShow);
    r.field("InterstitialTimer", InterstitialTimer);
    r.field("AppOpenTimer", AppOpenTimer);
    r.field("NextAppOpenDelay", NextAppOpenDelay);
    r.field("RamSize", RamSize);
    r.operation("VisitPrivacyPolicy", this, &AdsManager::VisitPrivacyPolicy);
}

void AdsManager::awake() {
    // A duplicate leaves before connecting anything; otherwise one network signal would be handled
    // twice.
    if (!keepSingleInstance(*this, Instance)) return;
    listenTo(networks().primary());
    listenTo(networks().secondary());
    // Coming back from the background: resumed first, then focus regained.
    world().system<Platform>().applicationPause.connect(this, [this](bool paused) {
        if (!paused) onAppForeground();
    });
}

void AdsManager::start() {
    // A phone that dims during a run loses the player.
    world().system<RenderSystem>().screen().setKeepAwake(true);
    if (auto* panel = object().getComponent<InternetPanelManager>()) panel->Initialize();
}

void AdsManager::onDestroy() {
    // A duplicate that is destroyed must not clear the reference to the live facade.
    if (Instance.get() != this) return;
    Instance.reset();
}

AdNetworks& AdsManager::networks() { return world().system<AdNetworks>(); }

double AdsManager::GameClock() const { return world().time().time(); }

void AdsManager::event(const std::string& kind, Json fields) {
    world().system<Platform>().events().add(kind, std::move(fields));
}

// Both networks share the same handlers, so it does not matter which one closes an ad or earns a
// reward. Just the banner handler needs to know the source, because the primary takes precedence
// there.
void AdsManager::listenTo(AdNetwork& network) {
    AdNetwork* source = &network;
    network.onClosed.connect(this, [this](AdFormat f) { onAdClosed(f); });
    network.onRewardEarned.connect(this, [this] { onRewardEarned(); });
    network.onLoaded.connect(this, [this, source](AdFormat f) {
        if (f == AdFormat::Banner) onBannerLoaded(*source);
        if (f == AdFormat::AppOpen && AppOpenAutoShow && !appOpenShowing) showAppOpen();
    });
}

// Moves both timers at once, so an interstitial or rewarded ad also holds back the next app-open
// ad. At clock 100 with an interstitial delay of 30, the next interstitial must wait until the
// clock is past 130.
void AdsManager::pushTimers() {
    float clock = static_cast<float>(GameClock());
    AppOpenTimer = clock + static_cast<float>(NextAppOpenDelay);
    InterstitialTimer = clock + static_cast<float>(RemoteSettings().NextInterstitialDelay);
}

void AdsManager::ShowInterstitial(const std::string& placementName) {
    AnalyticsManager::PlacementName = placementName;
    // Closing an interstitial runs the pending reward, so one left from an earlier request is
    // dropped here and this ad pays nothing.
    OnRewardComplete = nullptr;
    showInterstitialGated(placementName);
}

// Tests removal, spacing and readiness in that order, and the event names the first one that
// refused. It leaves OnRewardComplete alone, so ShowRewarded can use it to carry a reward.
void AdsManager::showInterstitialGated(const std::string& placementName) {
    Json line = {{"placement", placementName}, {"shown", false}};
    if (AdConstants::AdsRemoved()) {
        line["reason"] = "ads_removed";
        return event("interstitial", line);
    }
    // The comparison is strict: a clock equal to the timer still counts as too early.
    if (!(GameClock() > InterstitialTimer)) {
        line["reason"] = "spacing";
        return event("interstitial", line);
    }
    AdNetwork* chosen = nullptr;
    if (networks().primary().isReady(AdFormat::Interstitial))
        chosen = &networks().primary();
    else if (networks().secondary().isReady(AdFormat::Interstitial))
        chosen = &networks().secondary();
    if (!chosen) {
        line["reason"] = "no_ad";
        return event("interstitial", line);
    }
    // Done before the show call, so the spacing starts at the attempt and not at the closing of
    // the ad.
    pushTimers();
    bool shown = chosen->show(AdFormat::Interstitial, placementName);
    line["shown"] = shown;
    line["network"] = chosen->name();
    event("interstitial", line);
}

void AdsManager::ShowRewarded(std::function<void()> UserReward, const std::string& placementName) {
    // Being offline ends the request before the pending callback or the placement name is touched.
    if (!AdConstants::InternetAvailable()) {
        MobileToast::Show("Sorry, No Internet Connection!", true);
        event("rewarded", {{"placement", placementName}, {"shown", false}, {"reason", "offline"}});
        return;
    }
    // Copied, not moved, because the interstitial fallback below still needs UserReward. It is set
    // before show, so a reward signal raised during that call finds it.
    OnRewardComplete = UserReward;
    AnalyticsManager::PlacementName = placementName;
    AdNetwork* chosen = nullptr;
    if (networks().primary().isReady(AdFormat::Rewarded))
        chosen = &networks().primary();
    else if (networks().secondary().isReady(AdFormat::Rewarded))
        chosen = &networks().secondary();
    if (chosen) {
        pushTimers();
        bool shown = chosen->show(AdFormat::Rewarded, placementName);
        event("rewarded", {{"placement", placementName}, {"shown", shown}, {"network", chosen->name()}});
        return;
    }
    event("rewarded", {{"placement", placementName}, {"shown", false}, {"reason", "no_ad"}});
    // An interstitial carries the reward instead, and the spacing is waived for it.
    OnRewardComplete = std::move(UserReward);
    AnalyticsManager::PlacementName = placementName;
    // Zero lets any positive clock pass the spacing test; the other tests still apply.
    InterstitialTimer = 0;
    showInterstitialGated(placementName);
}

// Checks readiness and spacing without changing anything. The removal flag is left to
// showInterstitialGated.
bool AdsManager::HasInterstitial() {
    bool loaded =
        networks().primary().isReady(AdFormat::Interstitial) || networks().secondary().isReady(AdFormat::Interstitial);
    return loaded && GameClock() > InterstitialTimer;
}

bool AdsManager::bannersHidden() const { return appOpenShowing || InternetPanelManager::NoticeShowing(); }

void AdsManager::ShowBanner() {
    if (AdConstants::AdsRemoved()) return event("banner", {{"shown", false}, {"reason", "ads_removed"}});
    // Records that a banner is wanted, even while banners are hidden. onBannerLoaded and
    // RestoreBanners rely on it to bring one up later.
    BannerStatus = true;
    if (!bannersHidden()) {
        AdNetwork& primary = networks().primary();
        AdNetwork& secondary = networks().secondary();
        if (primary.bannerCreated() && primary.bannerLoaded()) {
            primary.showBanner();
            secondary.hideBanner();
        } else {
            if (primary.initialized()) primary.createBanner();
            // The secondary fills the slot until the primary's banner has loaded.
            secondary.showBanner();
        }
    }
    // Reported even if nothing changed, so each request that gets this far leaves an event.
    reportBanner(true);
}

// Handles a banner that arrives after ShowBanner. The secondary's is shown just while the
// primary's is not visible, so a late arrival does not displace the preferred one.
void AdsManager::onBannerLoaded(AdNetwork& source) {
    if (!BannerStatus || AdConstants::AdsRemoved() || bannersHidden()) return;
    AdNetwork& primary = networks().primary();
    if (&source == &primary) {
        primary.showBanner();
        // The secondary is hidden once the primary is really visible, so the slot does not fall
        // empty between the two.
        if (primary.bannerVisible()) networks().secondary().hideBanner();
    } else if (!primary.bannerVisible()) {
        source.showBanner();
    }
    reportBanner(false);
}

// Names the first visible banner, asking the primary first, and compares it with the last one
// reported. If the secondary was showing and the primary takes over, the name changes and an event
// follows; if the same banner is shown again, it stays quiet unless always is set.
void AdsManager::reportBanner(bool always) {
    std::string by;
    for (AdNetwork* n : {&networks().primary(), &networks().secondary()})
        if (n->bannerVisible()) {
            by = n->name();
            break;
        }
    if (!always && by == bannerShownBy) return;
    bannerShownBy = by;
    if (!by.empty()) return event("banner", {{"shown", true}, {"network", by}});
    event("banner", {{"shown", false}, {"reason", bannersHidden() ? "hidden" : "loading"}});
}

void AdsManager::DestroyBanner() {
    // Withdraws the wish for a banner, so a late load or a restore does not bring it back.
    BannerStatus = false;
    networks().primary().destroyBanner();
    networks().secondary().destroyBanner();
    bannerShownBy.clear();
    event("banner", {{"destroyed", true}});
}

// Leaves BannerStatus alone, unlike DestroyBanner, so RestoreBanners can undo it. Nothing is
// reported if no banner had been reported as showing.
void AdsManager::hideBanners() {
    networks().primary().hideBanner();
    networks().secondary().hideBanner();
    if (!bannerShownBy.empty()) reportBanner(false);
}

void AdsManager::RestoreBanners() {
    if (!BannerStatus || AdConstants::AdsRemoved() || bannersHidden()) return;
    AdNetwork& primary = networks().primary();
    if (primary.bannerCreated() && primary.bannerLoaded())
        primary.showBanner();
    else
        networks().secondary().showBanner();
    reportBanner(false);
}

void AdsManager::SetAppOpenAutoShow(bool value) {
    AppOpenAutoShow = value;
    // A loaded app-open ad shows at once; one that loads later shows when it arrives.
    if (value && !appOpenShowing && networks().secondary().isReady(AdFormat::AppOpen)) showAppOpen();
}

void AdsManager::onAppForeground() {
    // Returning to the foreground while an app-open ad is up must not start a second one.
    if (appOpenShowing) return;
    Json line = {{"shown", false}};
    if (AdConstants::AdsRemoved())
        line["reason"] = "ads_removed";
    else if (IsForFamily)
        line["reason"] = "family";
    else if (!(GameClock() > AppOpenTimer))
        line["reason"] = "spacing";
    else if (!networks().secondary().isReady(AdFormat::AppOpen)) {
        // Asks for an ad now so that a later return may find one; this return goes without.
        networks().secondary().load(AdFormat::AppOpen);
        line["reason"] = "no_ad";
    } else {
        showAppOpen();
        return;
    }
    event("app_open", line);
}

// Repeats the tests of onAppForeground because the auto-show paths call it directly. These
// refusals send no event.
bool AdsManager::showAppOpen() {
    if (AdConstants::AdsRemoved() || IsForFamily || !(GameClock() > AppOpenTimer)) return false;
    AdNetwork& secondary = networks().secondary();
    if (!secondary.isReady(AdFormat::AppOpen)) return false;
    // Moves just the app-open timer, so the interstitial spacing is unaffected.
    AppOpenTimer = static_cast<float>(GameClock()) + static_cast<float>(NextAppOpenDelay);
    appOpenShowing = secondary.show(AdFormat::AppOpen, "AppOpen");
    event("app_open", {{"shown", appOpenShowing}, {"network", secondary.name()}});
    // Comes after appOpenShowing is set, so that reportBanner gives "hidden" as the reason and not
    // "loading".
    if (appOpenShowing) hideBanners();
    return appOpenShowing;
}

// An interstitial pays its pending reward on closing, which is how the fallback of ShowRewarded is
// honoured. A rewarded ad pays nothing here: its reward comes through onRewardEarned.
void AdsManager::onAdClosed(AdFormat format) {
    if (format == AdFormat::Interstitial) {
        runReward();
        networks().primary().load(AdFormat::Interstitial);
    } else if (format == AdFormat::AppOpen) {
        // Cleared before RestoreBanners, which returns at once while bannersHidden is true.
        appOpenShowing = false;
        RestoreBanners();
    }
}

void AdsManager::onRewardEarned() { runReward(); }

void AdsManager::runReward() {
    // With nothing pending this does nothing, so a plain interstitial or a repeated signal pays no
    // reward.
    if (!OnRewardComplete) return;
    // Taken out first: the reward may ask for the next ad and leave a new pending callback.
    std::function<void()> reward = std::exchange(OnRewardComplete, nullptr);
    event("reward", {{"placement", AnalyticsManager::PlacementName}});
    SafeCallback::Execute(reward);
}

void AdsManager::VisitPrivacyPolicy() {
    // Coming back from the browser is a return to the foreground; it must not show an app-open ad.
    AppOpenTimer = static_cast<float>(GameClock()) + static_cast<float>(NextAppOpenDelay);
    if (PrivacyPolicy.empty())
        MobileToast::Show("PrivacyPolicy is missing!", false);
    else
        world().system<Platform>().openUrl(PrivacyPolicy);
}

void AdsManager::Initialize_AdNetworks() {
    if (initialized) return;
    initialized = true;
    // Loads the stored or default settings before the fetch, so there are values to work with if
    // the fetch fails.
    RemoteSettings();
    world().system<Services>().remoteConfig().fetch(whileAlive(this, [this](bool ok) { onRemoteFetched(ok); }));
    ConsentManager::Run();

    int memoryMB = world().system<Platform>().device().systemMemoryMB();
    // Rounds the memory up to a tenth of a gigabyte. 1900 MB gives 18.55, rounded up to 19 and so
    // 1.9, below the 2.0 limit used for the primary; 2048 MB gives 2.0 and passes.
    RamSize = std::ceil(static_cast<float>(memoryMB) / 102.4f) / 10.0f;
    const AdsRemoteSettings& settings = RemoteSettings();
    // This platform reports no texture formats or instancing support, so no device counts as cheap.
    bool cheapDevice = false;
    bool primaryAllowed =
        (RamSize >= 2.0f || settings.ShowMaxOn2GBDevices) && (!cheapDevice || settings.ShowMaxOnCheapDevices);
    if (primaryAllowed) networks().primary().initialize();
    // Started whatever the memory size, so a device refused the primary still has a network for
    // each format.
    networks().secondary().initialize();
    // Comes after the consent run and the memory calculation, since the report uses both results.
    ReportDeviceInfo();
}

void AdsManager::onRemoteFetched(bool ok) {
    if (!ok) return;
    std::string text = world().system<Services>().remoteConfig().getString("AdsSettings", "{}");
    if (text.empty()) return;
    std::string error;
    // Parsed into a separate object, so the settings in use stay untouched until the text has
    // proved readable.
    AdsRemoteSettings fetched = AdsRemoteSettings::FromJson(text, &error);
    if (!error.empty()) {
        // A broken cloud record must not wipe settings that worked: keep the current ones.
        world().log().error("remote \"AdsSettings\" not used: " + error);
        return;
    }
    // Replaces the cached settings at once. Timers already set keep their values; the next
    // pushTimers uses the new delay.
    RemoteSettings() = fetched;
    std::string json = fetched.ToJson();
    // Stored so that the next launch starts from these values before its own fetch answers.
    facadeStore().setString("RemoteValues", json);
    world().log().debug("Cloud RemoteValues : " + json);
}

void AdsManager::ReportDeviceInfo() {
    KeyValueStore& store = facadeStore();
    if (store.getInt("ReportDeviceInfo", 0) == 1) return;
    // Marked before anything is sent, so later calls on the same store return early.
    store.setInt("ReportDeviceInfo", 1);
    // Rounds up to whole gigabytes and limits the result to 8: a RamSize of 3.9 is reported as 4GB
    // and 11.5 as 8GB.
    int gigabytes = std::clamp(static_cast<int>(std::ceil(RamSize)), 0, 8);
    std::string memory = std::to_string(gigabytes) + "GB";
    if (ConsentManager::isEurArea)
        AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras,
                                            {"Consent", ConsentManager::isPersonalized ? "Accepted" : "Denied"});
    AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras, {"Monetization", "Version", "2.6.0"});
    if (AnalyticsService* service = AnalyticsManager::Service()) {
        service->setCustomDimension(1, memory);
        service->setCustomDimension(2, enumName(ConsentManager::Status));
    }
}

// Builds a snapshot of the facade for inspection. It calls RemoteSettings, so a first call can
// load the settings and write the defaults to the store.
Json AdsManager::state() {
    // Stays null when no ad is on screen, so a reader can tell that from an ad with empty fields.
    Json showing = nullptr;
    if (auto ad = networks().showing())
        showing = {{"network", ad->network},
                   {"format", enumName(ad->format)},
                   {"placement", ad->placement},
                   {"seconds_left", ad->secondsLeft},
                   {"can_close", ad->canClose()}};
    return {{"initialized", initialized},
            {"InterstitialTimer", InterstitialTimer},
            {"AppOpenTimer", AppOpenTimer},
            {"CanShow", AdsIntervalManager::CanShow},
            {"HasInterstitial", HasInterstitial()},
            {"BannerStatus", BannerStatus},
            {"banner", bannerShownBy.empty() ? Json(nullptr) : Json(bannerShownBy)},
            {"AppOpenAutoShow", AppOpenAutoShow},
            {"pending_reward", static_cast<bool>(OnRewardComplete)},
            {"PlacementName", AnalyticsManager::PlacementName},
            {"RamSize", RamSize},
            {"notice", InternetPanelManager::NoticeShowing()},
            {"RemoteSettings", Json::parse(RemoteSettings().ToJson())},
            {"showing", showing}};
}
