/*
 * Turns objects a little each frame by multiplying a small rotation onto their local one. One type
 * caches that rotation and can also bob; the other adds up what it has turned so that it can stop
 * at a limit.
 */
#include "device/AutoRotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/PerformanceSettings.h"
#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

void AutoRotate::reflect(Reflector& r) {
    r.field("Axis", Axis);
    r.field("speed", speed);
    r.field("UpDown", UpDown);
    r.field("behavior", behavior);
    r.field("initPos", initPos);
}

void AutoRotate::start() {
    initPos = transform().position();
    // The profile is read once, here, so a later change of profile does not reach a component
    // already started.
    setEnabled(PerformanceSettings::CurrentProfile.ObjectShouldRotate);
}

void AutoRotate::update() {
    float dt = world().time().deltaTime();
    Vec3 angles = Axis * (speed * dt);
    // Compared bit for bit, so that the kept turn is always the one working it out would give.
    if (std::memcmp(&angles, &turnFor, sizeof angles) != 0) {
        turnFor = angles;
        turn = Quat::euler(angles);
    }
    transform().setLocalRotation(transform().localRotation() * turn);
    if (UpDown) {
        Vec3 p = transform().position();
        float t = static_cast<float>(world().time().time());
        // Height is set from initPos.y, not added to the current one, so the bob cannot drift; a
        // curve value of 3 lifts by 0.5.
        transform().setPosition({p.x, initPos.y + behavior.evaluate(t / 5.0f) / 6.0f, p.z});
    }
}

void AutoRotateBoost::reflect(Reflector& r) {
    r.field("Axis", Axis);
    r.field("speed", speed);
    r.field("initPos", initPos);
    r.field("Sweep", Sweep);
}

void AutoRotateBoost::update() {
    float step = Axis.y * speed * world().time().deltaTime();
    if (Sweep > 0) {
        float left = Sweep - turnedSoFar;
        if (left <= 0) return;
        // With Sweep 90 and 89 already turned, a step of 1.5 is cut to 1.
        step = std::clamp(step, -left, left);
    }
    turnedSoFar += std::fabs(step);
    transform().setLocalRotation(transform().localRotation() * Quat::euler(Vec3{0, step, 0}));
}
