/*
 * Moves and turns the object part of the way to Target each late update, and leaves it alone while
 * there is no target.
 */
#include "runner/SmoothPos.h"

#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

void SmoothPos::reflect(Reflector& r) { r.field("Target", Target); }

void SmoothPos::lateUpdate() {
    Transform* target = Target.get();
    if (!target) return;
    // At 1/60 s this covers about 8% of the remaining distance; from 0.2 s up the clamp lands
    // exactly on the target.
    float t = clamp01(5.0f * world().time().deltaTime());
    transform().setPosition(lerp(transform().position(), target->position(), t));
    // A straight blend of the quaternions, renormalised, along the shorter way round.
    Quat a = transform().rotation();
    Quat b = target->rotation();
    if (dot(a, b) < 0) b = Quat{-b.x, -b.y, -b.z, -b.w};
    transform().setRotation(
        Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized());
}
