#include "endings/ThrowFlower.h"

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {
constexpr float kThrowForce = 140.0f;
}

void ThrowFlower::reflect(Reflector& r) {
    r.field("flower", flower);
    r.field("ReleaseEvent", ReleaseEvent);
}

void ThrowFlower::onClipEvent(const std::string& name) {
    if (name == ReleaseEvent) releaseDue = true;
}

void ThrowFlower::update() {
    if (releaseDue && !thrown && flower) Throwing();
}

// Once only: a second throw would add a second body to a flower already in the air.
void ThrowFlower::Throwing() {
    if (thrown || !flower) return;
    thrown = true;
    Rigidbody* body = flower->getComponent<Rigidbody>();
    if (!body) body = flower->addComponent<Rigidbody>();
    body->addForce({0, 0, -kThrowForce});
    flower->transform().setParent(static_cast<Transform*>(nullptr), true);
}
