#include "device/AutoRotate.h"

#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

void AutoRotate::reflect(Reflector& r) { r.field("Speed", Speed); }

void AutoRotate::update() {
    float dt = world().time().deltaTime();
    transform().setLocalRotation(transform().localRotation() * Quat::euler(Speed * dt));
}
