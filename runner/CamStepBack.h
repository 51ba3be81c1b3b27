// The camera rig's step-back as the score grows; until the rig is built it only records the amount.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class CamStepBack : public engine::Component {
public:
    float stepBack = 0;
    void reflect(engine::Reflector& r) override { r.field("stepBack", stepBack); }
    void SetpBack(float amount) { stepBack = amount; }
};
