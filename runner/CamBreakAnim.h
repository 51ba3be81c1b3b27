// The glass-break cinematic's camera: starts the bride's confident walk when the cinematic is
// enabled; its animation content rebuilds and breaks the cinematic glass.
#pragma once

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"

class BreakableGlass_Anim;

class CamBreakAnim : public engine::Component {
public:
    engine::Ref<engine::Animator> Bride;
    engine::Ref<BreakableGlass_Anim> _BreakableGlass_Anim;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    void glassReset();
    void GlassBreak();
};
