// The detour a rewarded video opens on the track: its waypoints, and the step that lets the bride
// run on along it once the reward is granted.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "flow/RunRoles.h"

// Where the detour runs (points); the level's layout shows them, the bride keeps steering herself.
class ExtraPath : public PathRole {
public:
    void reflect(engine::Reflector& r) override;
    void MoveOnPointsFunc();
};
