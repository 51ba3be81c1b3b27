// How the bride (and whoever walks with her) comes to a finish, the same in every ending: she stops
// running and stands in the finish pose, walks straight to her mark at a steady pace however far it
// is, turns to face it, and the orbit camera starts circling a moment later.
#pragma once

#include "engine/Animator.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"

class GameManager;

namespace finish {

// Past the confident walk: the pose she holds at every finish.
inline constexpr float kPose = 1.25f;

// She stops where she is and takes the finish pose.
void halt(engine::Rigidbody* body, engine::Animator* anim);

// The fraction of a straight walk of `length` done after a step of `dt` at `speed` from `t`: the
// walk takes length/speed seconds; one of no length is done at once.
float walkStep(float t, float length, float speed, float dt);

// Puts `who` the fraction `k` of the way from (p0, r0) to (p1, r1).
void placeAlong(engine::Transform& who, const engine::Vec3& p0, const engine::Quat& r0, const engine::Vec3& p1,
                const engine::Quat& r1, float k);

// Turning towards a point on the ground: yaw only.
engine::Quat facing(const engine::Vec3& from, const engine::Vec3& to);

// The orbit camera starts turning round the scene `delay` seconds from now, if it is still there.
void orbitAfter(GameManager& gm, engine::Ref<engine::Object> orbit, float delay);

}  // namespace finish
