/*
 * Answers yes-or-no questions about ads, logs and the privacy policy from stored integers, and
 * about the network from the platform. It holds no state of its own, so a change in the store
 * shows at the next call.
 */
#include "monetization/AdConstants.h"

#include "engine/Device.h"
#include "engine/World.h"
#include "monetization/AdsManager.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

// The bound world's store comes first, so the flags can be read without a live game world of their
// own.
KeyValueStore& store() {
    World* w = AdsManager::BoundWorld();
    return w ? w->store() : GameData::Store();
}

}  // namespace

bool AdConstants::InternetAvailable() {
    World* w = AdsManager::BoundWorld();
    // With no platform to ask there is no network to reach.
    return w && w->system<Platform>().device().internetReachability() != NetworkReachability::NotReachable;
}

bool AdConstants::AdsRemoved() { return store().getInt("RemoveAds", 0) == 1; }

bool AdConstants::UseLogs() { return store().getInt("UseLogs", 0) == 1; }

// Asking changes the answer, so a caller that needs it twice must keep the first result.
bool AdConstants::ShowAppOpenAfterwards() {
    if (store().hasKey("ShowAppOpen")) return true;
    store().setInt("ShowAppOpen", 1);
    return false;
}

bool AdConstants::PolicyAccepted() { return store().getInt("PrivacyPolicy", 0) == 1; }

void AdConstants::AcceptPolicy() {
    store().setInt("PrivacyPolicy", 1);
    store().save();
}
