// An endless gentle pulse of a highlighted object's scale. Each enabling pulses from the scale
// the object had when it was first enabled, so switching it off and on never shrinks it for good.
#pragma once

#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Tween.h"

class scaleEffect : public engine::Component {
public:
    float RangeEffect = 0.05f;
    float _Time = 0.5f;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onDisable() override;

private:
    std::optional<engine::Vec3> rest;
    engine::Tween pulse;
};
