// The fight shot of the monster ending: while its camera is on, bride and monster replay the
// fight over and over (the monster's second set of moves), as a cinematic.
#pragma once

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class CamMonsterAnim : public engine::Component {
public:
    engine::Ref<engine::Animator> Monster;
    engine::Ref<engine::Animator> Bride;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    engine::Routine Fighting();
};
