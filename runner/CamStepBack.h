// The run camera's rig: keeps the camera at a fixed offset behind the bride, slides it back along
// its view on narrow screens and steps it further back as the score grows on squad levels.
#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "flow/RunRoles.h"

class CamStepBack : public StepBackRole {
public:
    static constexpr float kMaxStepBack = 5.0f;

    // The offset of this virtual camera is what the rig drives.
    engine::Ref<engine::VirtualCamera> cam;
    // Maps the normalised step-back 0..1 to 0..1.
    engine::AnimationCurve PosBehavior = engine::AnimationCurve::linear(0, 0, 1, 1);
    engine::Vec3 Offset;        // from the screen's shape
    engine::Vec3 followOffset;  // camera minus bride, taken at creation
    engine::Vec3 DesirePos;     // from the score
    engine::Ref<engine::Transform> Target;
    bool CanFollow = false;
    engine::Ref<engine::Transform> CamParent;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void start() override;
    void lateUpdate() override;

    void adjustHeight();
    void SetpBack(float steps) override;

private:
    engine::VirtualCamera* takeCam();
};
