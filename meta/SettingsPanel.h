// The settings pop-up's sound and vibration switches: each shows its on or off picture, a toggle
// flips the stored setting, and every refresh sets the music's volume to match, cancels a running
// buzz and asks for a short one, which only buzzes while vibration is on.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/UI.h"

struct BttonsOnOff {
    engine::Ref<engine::UIImage> btn;
    engine::Ref<engine::Sprite> OnState, OffState;
    void reflect(engine::Reflector& r) {
        r.field("btn", btn);
        r.field("OnState", OnState);
        r.field("OffState", OffState);
    }
};

class SettingsPanel : public engine::Component {
public:
    BttonsOnOff Vibration, Music;

    static constexpr int kConfirmBuzzMs = 50;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void VibBtn();
    void SoundBtn();
    void close();
    void PrivacyPolicyLink();

private:
    void refresh();
};
