/*
 * Stateless steps of a finish walk: walkStep yields the fraction placeAlong takes as k, and facing
 * a rotation fit for its r1, so the caller keeps the progress.
 */
#include "endings/FinishApproach.h"

#include <cmath>

#include "device/AutoRotate.h"
#include "flow/GameManager.h"

using namespace engine;

namespace finish {

namespace {
constexpr float kReached = 1e-6f;
}  // namespace

void halt(Rigidbody* body, Animator* anim) {
    if (body) body->setVelocity({});
    if (anim) anim->setFloat("Confidence", kPose);
}

float walkStep(float t, float length, float speed, float dt) {
    // Not clamped: from 0.9, a 0.5 s step at speed 2 over length 4 gives 1.15.
    return length > kReached ? t + dt * speed / length : 1.0f;
}

void placeAlong(Transform& who, const Vec3& p0, const Quat& r0, const Vec3& p1, const Quat& r1, float k) {
    who.setPosition(p0 + (p1 - p0) * k);
    who.setRotation(lerp(r0, r1, k));
}

Quat facing(const Vec3& from, const Vec3& to) {
    Vec3 d = to - from;
    // Height is ignored, so a target straight overhead has no heading; otherwise +z is yaw 0 and
    // +x is 90.
    if (std::fabs(d.x) < kReached && std::fabs(d.z) < kReached) return Quat::identity();
    return Quat::euler({0, std::atan2(d.x, d.z) * 180.0f / 3.14159265f, 0});
}

void orbitAfter(GameManager& gm, Ref<Object> orbit, float delay) {
    gm.Delay(
        [orbit] {
            if (orbit)
                if (auto* turn = orbit->getComponent<AutoRotateBoost>()) turn->setEnabled(true);
        },
        delay);
}

}  // namespace finish
