// Eases an object (an ending camera) after a target's position and rotation each frame.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class SmoothPos : public engine::Component {
public:
    engine::Ref<engine::Transform> Target;

    void reflect(engine::Reflector& r) override;
    void lateUpdate() override;
};
