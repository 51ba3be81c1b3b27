// The place in the monster scenery where the finale starts: the bride who reaches it at the end
// of the run walks on to the fight position and fights the monster.
#pragma once

#include "engine/Component.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"

class MonsterFinishZone : public engine::Component {
public:
    void reflect(engine::Reflector&) override {}
    void onTriggerEnter(engine::Collider& other) override;

private:
    bool reached = false;
};
