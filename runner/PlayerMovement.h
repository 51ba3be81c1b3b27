// The bride: a physics body that runs forward while the player steers her, with her confidence and
// fatness, her reset at level start, and the scripted sequences of the obstacles and endings.
#pragma once

#include <string>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"

class UpdateDress;

class PlayerMovement : public engine::Component {
public:
    float ForwordSpeed = 5;
    engine::AnimationCurve MoveBehavior = engine::AnimationCurve::constant(1);
    int TurnSpeed = 50;
    int TurnAngle = 30;
    float Confidence = 0;
    float FatLevel = 0.5f;
    float RampWidth = 1.5f;
    float minWidth = -1.5f, maxWidth = 1.5f;
    engine::Vec3 DesireAngle;
    engine::Vec3 DesireMoveDir;
    float MinValue = 0, MaxValue = 0;
    bool isFalling = false;
    bool FOllowOutBounds = true;
    engine::Ref<engine::Rigidbody> rigidbody;
    engine::Ref<engine::Animator> anim;
    engine::Ref<UpdateDress> _UpdateDress;
    engine::Ref<engine::Transform> Head;
    engine::Ref<engine::Transform> MoveCamera, DieCamera;
    engine::Ref<engine::Object> particle;

    void reflect(engine::Reflector& r) override;

    void Reset();
    void OnStartMoving();

    // Scripted sequences of the endings and props; each hands control to its own sequence.
    void FinishMove();
    void KissAnyWay();
    void MonsterChasing(engine::Transform* FightPoint, engine::Transform* Monster);
    void TikTokVideo();
    void InstaPhoto();
};
