// A wedding guest's flower: held until the guest's throwing animation reaches its release point,
// then it flies free under physics.
#pragma once

#include <string>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"

class ThrowFlower : public engine::Component {
public:
    engine::Ref<engine::Object> flower;
    // The engine's clips carry no events, so the release is bound here: the guest's state and the
    // point of it (normalized time) at which the flower leaves the hand.
    std::string ReleaseState = "Throw";
    float ReleaseAt = 0.5f;

    void reflect(engine::Reflector& r) override;
    void update() override;

    void Throwing();

private:
    bool thrown = false;
};
