// The detour a rewarded video opens on the track. Until its waypoints are built it only lets the
// bride run on once the reward is granted.
#pragma once

#include "engine/Component.h"

class ExtraPath : public engine::Component {
public:
    void MoveOnPointsFunc();
};
