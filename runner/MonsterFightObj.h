// The volume on the track where the monster steps out and the chase begins.
#pragma once

#include "engine/Component.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"

class MonsterFightObj : public engine::Component {
public:
    engine::Ref<engine::Transform> Monster;
    engine::Ref<engine::Transform> FightPoint;

    void reflect(engine::Reflector& r) override;
    void onTriggerEnter(engine::Collider& other) override;
};
