// The full-screen drag surface: turns pointer movement into a per-frame horizontal delta that the
// runner steers by, and tells the level controller that the player has pressed.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class FixedTouchField : public engine::Component, public engine::PointerDownHandler, public engine::PointerUpHandler {
public:
    static engine::Vec2 TouchDist;
    static bool Pressed;
    static bool Flag;
    static engine::Vec2 screenSize;
    // Horizontal movement of the last frame as a fraction of the screen width.
    static float NormTouchDistX();

    engine::Vec2 PointerOld;
    int PointerId = -1;
    bool isChangeInPos = true;
    engine::Ref<engine::Object> Help;
    engine::Vec2 touchPos;
    engine::Vec2 zeroTouch;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onPointerDown(const engine::PointerEventData& e) override;
    void onPointerUp(const engine::PointerEventData& e) override;
};
