/*
 * Requests an interstitial on every enable if the object has no button; otherwise the request
 * waits for a click on that button.
 */
#include "monetization/ShowAds.h"

#include "engine/Object.h"
#include "engine/UI.h"
#include "monetization/AdsIntervalManager.h"

using namespace engine;

void ShowAds::onEnable() {
    auto* button = object().getComponent<Button>();
    if (!button) {
        showAd();
        return;
    }
    if (listening) return;
    listening = true;
    button->onClick.connect(this, [this] { showAd(); });
}

void ShowAds::showAd() { AdsIntervalManager::ShowInterstitial("LevelFail_PanelShown"); }
