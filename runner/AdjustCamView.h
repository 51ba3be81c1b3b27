// An alternative screen-shape offset for the run camera: places the rig's view by this object's
// own position and the screen's aspect. Whichever of it and the rig's own adjustment runs last wins.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class CamStepBack;

class AdjustCamView : public engine::Component {
public:
    engine::Ref<CamStepBack> script;

    void reflect(engine::Reflector& r) override;
    void awake() override;

    void adjustHeight();
};
