// A button whose picture sinks while it is held and comes back up when let go.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class BtnClickAnim : public engine::Component, public engine::PointerDownHandler, public engine::PointerUpHandler {
public:
    engine::Ref<engine::RectTransform> BtnImg;
    float val = 0;      // the pressed height
    float StrtVal = 0;  // the resting height, taken when enabled

    static constexpr float kDownSeconds = 0.13f;
    static constexpr float kUpSeconds = 0.1f;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onPointerDown(const engine::PointerEventData&) override { On_Down(); }
    void onPointerUp(const engine::PointerEventData&) override { On_Up(); }

    void On_Down();
    void On_Up();

private:
    void tweenTo(float height, float seconds);
};

// Menu buttons slide in from the side with a bounce, each after its own delay.
class MainBtnsAnim : public engine::Component {
public:
    float XPos = 0;
    float Delay = 0;

    static constexpr float kSlideSeconds = 0.4f;

    void reflect(engine::Reflector& r) override;
    void start() override;
};
