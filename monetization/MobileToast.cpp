/*
 * Sends the text to the platform of the bound world; without a world the message is dropped.
 */
#include "monetization/MobileToast.h"

#include "engine/Device.h"
#include "engine/World.h"
#include "monetization/AdsManager.h"

void MobileToast::Show(const std::string& message, bool isLong) {
    if (engine::World* world = AdsManager::BoundWorld()) world->system<engine::Platform>().showToast(message, isLong);
}
