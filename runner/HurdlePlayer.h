// A guest who walks down the aisle towards the bride once she comes near and knocks her over if
// she does not steer around; the stumble costs the guest's score and the run goes on.
#pragma once

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"

class HurdlePlayer : public engine::Component {
public:
    engine::Ref<engine::Animator> Anim;
    engine::Ref<engine::Rigidbody> rb;
    int Score = 0;
    float MoveSpeed = 0;
    bool CanMove = false;
    float EarlyMoveDistance = 7;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

    void StartMove();
    void HitWithPlayer();
};
