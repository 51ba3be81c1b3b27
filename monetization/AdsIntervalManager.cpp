/*
 * Keeps a static gate that opens after a delay and closes again when an interstitial is requested
 * through it. lateUpdate counts the time while the gate is closed, and ShowInterstitial passes a
 * request on only if the gate is open and the facade has an ad ready.
 */
#include "monetization/AdsIntervalManager.h"

#include "engine/StaticReset.h"

#include "engine/Device.h"
#include "engine/World.h"
#include "monetization/AdsManager.h"

using namespace engine;

bool AdsIntervalManager::CanShow = false;
static const StaticReset resetCanShow([] { AdsIntervalManager::CanShow = false; });

void AdsIntervalManager::reflect(Reflector& r) {
    r.field("AdsDelay", AdsDelay);
    r.field("timer", timer);
}

void AdsIntervalManager::start() {
    // Copied once at start, so settings fetched later do not by themselves change this wait.
    AdsDelay = static_cast<float>(AdsManager::RemoteSettings().NextInterstitialDelay);
    CanShow = false;
}

void AdsIntervalManager::lateUpdate() {
    // Time spent with the gate open is not counted; the next wait begins when it closes.
    if (CanShow) return;
    timer += world().time().deltaTime();
    if (timer > AdsDelay) {
        timer = 0;
        CanShow = true;
    }
}

void AdsIntervalManager::onDisable() { CanShow = false; }

void AdsIntervalManager::ShowInterstitial(const std::string& placementName) {
    AdsManager* ads = AdsManager::Instance.get();
    // The facade is checked first, since HasInterstitial is called through it.
    if (ads && CanShow && ads->HasInterstitial()) {
        ads->ShowInterstitial(placementName);
        CanShow = false;
        return;
    }
    // Dropped, and not remembered; the line only tells a transcript reader which gate said no.
    if (World* world = AdsManager::BoundWorld())
        world->system<Platform>().events().add("interstitial", {{"placement", placementName},
                                                                {"shown", false},
                                                                {"reason", !ads       ? "no_facade"
                                                                           : !CanShow ? "interval"
                                                                                      : "not_ready"}});
}
