// The diamond-flight effect of a payout: a sound, then a stream of diamonds scattered around the
// effect's place, each of which flies to the currency counter.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

class CoinsGenerator : public engine::Component {
public:
    engine::Vec3 startingPosition;
    engine::Ref<engine::Transform> endingPosition;
    engine::Ref<engine::Transform> parent;
    engine::Ref<engine::Object> coin;
    float delay = 0;
    float randomDifference = 5;
    float waitInGenerate = 0.125f;
    int totalNumOfCoins = 0;
    engine::Ref<engine::Object> tempCoins;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    // An element's local place: the anchored position for interface elements, else the local position.
    static engine::Vec3 localPlaceOf(const engine::Object& o);
    static void setLocalPlace(engine::Object& o, const engine::Vec3& place);

private:
    engine::Routine Generate();
};
