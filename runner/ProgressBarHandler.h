// The level progress bar of the HUD: its animation starts with the first touch of the run, and its
// fill shows the share of the level's distance the bride has run.
#pragma once

#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class ProgressBarHandler : public engine::Component {
public:
    std::vector<engine::Ref<engine::Animator>> Bars;
    // The picture that fills from start to finish; its own picture when not named.
    engine::Ref<engine::UIImage> fill;

    void reflect(engine::Reflector& r) override;
    void update() override;

    void OnStartGame();
    // 0 at the level's start, 1 at its finish line.
    float distanceShare() const;
};
