// One flying diamond of a payout: it waits, flies to the currency counter (following it if it
// moves), shrinks away there and buzzes once, so the player sees the payout arrive.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

class MoveCoins : public engine::Component {
public:
    float speed = 10;  // fractions of the flight per second
    engine::Ref<engine::Transform> target;
    float Delay = 0;
    bool startMove = false;

    void reflect(engine::Reflector& r) override;
    void start() override;

    // Where an object stands for a flight: on screen (pixels) for interface elements, in the world
    // otherwise. Interface elements move by their anchored position so that they are drawn there.
    static engine::Vec3 placeOf(const engine::Object& o, bool onScreen);
    static void moveTo(engine::Object& o, const engine::Vec3& place, bool onScreen);

private:
    engine::Routine Fly();
};
