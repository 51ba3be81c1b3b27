/*
 * Attaches one empty listener to the object's button. While no button is found the flag stays
 * false, so the next enable looks again.
 */
#include "monetization/ShowRewardedAd.h"

#include "engine/Object.h"
#include "engine/UI.h"

using namespace engine;

void ShowRewardedAd::reflect(Reflector& r) {
    r.field("OnRewarded", OnRewarded);
    r.field("OnFail", OnFail);
}

void ShowRewardedAd::onEnable() {
    if (listening) return;
    if (auto* button = object().getComponent<Button>()) {
        listening = true;
        button->onClick.addListener([] {});
    }
}
