// The glass the camera's glass-break cinematic shows breaking: the same pane and shards as a track
// glass, but it breaks only when the cinematic says so and can be rebuilt for the next take.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Reflect.h"

class BreakableGlass_Anim : public engine::Component {
public:
    engine::Ref<engine::Prefab> Prefeb;
    engine::Ref<engine::Object> BrakeAbleParent;
    std::vector<engine::Ref<engine::Transform>> BreakAbleParts;
    bool side = false;
    bool canWork = true;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    void SwitchSide(bool action);
    void Reset();
    void Breaked();
};
