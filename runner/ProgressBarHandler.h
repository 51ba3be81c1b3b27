// The level progress bars of the HUD: their animation starts with the first touch of the run.
#pragma once

#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"

class ProgressBarHandler : public engine::Component {
public:
    std::vector<engine::Ref<engine::Animator>> Bars;

    void reflect(engine::Reflector& r) override;
    void update() override;

    void OnStartGame();
};
