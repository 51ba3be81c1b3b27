// The main menu's magnet button: it starts the run with a magnet working. The first magnet is
// free; after that the button wears its ad marker and the magnet costs a rewarded video.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"

class MagnetAD : public engine::Component {
public:
    engine::Ref<engine::Object> AdObj;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void update() override;

    // The press: free while "FreeMagnert" is 0, otherwise the button's rewarded video first.
    void OnMagnetClick();
    void RewardOnSuccess();
};
