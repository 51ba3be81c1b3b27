// The game's own gate in front of interstitials: after each allowed interstitial (and at every
// load of the gameplay scene) the gate stays closed for the remote settings' interstitial delay.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"

class AdsIntervalManager : public engine::Component {
public:
    float AdsDelay = 0;
    float timer = 0;
    static bool CanShow;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void lateUpdate() override;
    void onDisable() override;

    // Shows an interstitial only when this gate and the facade both allow it; otherwise the
    // request is dropped. The caller goes on at once either way.
    static void ShowInterstitial(const std::string& placementName);
};
