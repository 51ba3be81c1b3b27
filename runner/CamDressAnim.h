// The dress cinematic's camera: only holds the bride's animation controller for its content.
#pragma once

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"

class CamDressAnim : public engine::Component {
public:
    engine::Ref<engine::Animator> Bride;

    void reflect(engine::Reflector& r) override { r.field("Bride", Bride); }
};
