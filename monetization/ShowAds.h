// Asks for the fail panel's interstitial when its panel opens, or when its button is pressed.
#pragma once

#include "engine/Component.h"

class ShowAds : public engine::Component {
public:
    void onEnable() override;
    void showAd();

private:
    // The button's listener is added once, however often the panel is shown again.
    bool listening = false;
};
