// The notice shown while the network is gone: it hides the banners, may pause the game and its
// sound, and its retry button removes it once the network is back.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class NoInternetPanel : public engine::Component {
public:
    bool PauseTimeScale = true;
    bool MuteAudioListner = true;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onDestroy() override;

    // Wired to the retry button.
    void Retry();

private:
    bool applied = false;
    float listenerVolume = 1;
};
