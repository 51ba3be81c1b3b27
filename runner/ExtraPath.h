// The detour a rewarded video opens on the track: its waypoints, and the step that lets the bride
// run on along it once the reward is granted.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"

class ExtraPath : public engine::Component {
public:
    // Where the detour runs; the level's layout shows them, the bride keeps steering herself.
    std::vector<engine::Ref<engine::Transform>> points;

    void reflect(engine::Reflector& r) override;
    void MoveOnPointsFunc();
};
