// One follower of the bride's squad: walks in behind her when the score lets it join, walks back
// out and disappears when the score drops, turns with her while it runs, and at the finish walks
// to its own place by the altar, cheering or sad as her confidence says.
#pragma once

#include <string>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class SquadPlayer : public engine::Component {
public:
    bool canFollow = false;
    bool canRotate = true;
    engine::Vec3 WalkPosition;  // local place in the group
    engine::Vec3 FinalPos;      // world place at the finish
    engine::Quat FinalRot;
    engine::Ref<engine::Animator> anim;
    bool isFinished = false;

    static constexpr float kWalkInSeconds = 0.5f;
    static constexpr float kWalkInFrom = 3.0f;  // units behind its place
    static constexpr float kWalkOutSeconds = 2.0f;
    static constexpr float kWalkOutDistance = 8.0f;
    static constexpr float kHideAfterWalkOut = 2.0f;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void update() override;

    void Follow(bool action);
    void FinalPoses();
    void UpdateAnimation(const std::string& anim, bool action);
    // Scene building: the follower's current world pose becomes its finish place.
    void SetPos();

private:
    engine::Animator* animator();
    engine::Routine WalkIn();
    engine::Routine WalkOut();
    engine::Routine FinishWalk();
};
