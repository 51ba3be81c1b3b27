// Widens the run camera's far view at the start of a run, on real time so a slowed or paused
// game does not hold it back.
#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Reflect.h"

class GoingCamFarView : public engine::Component {
public:
    float Duration = 2;
    float TargetFar = 50;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void update() override;

    bool finished() const { return done; }

private:
    engine::Ref<engine::VirtualCamera> cam;
    float startFar = 0;
    float timer = 0;
    bool done = false;
};
