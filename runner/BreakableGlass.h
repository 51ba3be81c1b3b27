// A pane of glass on the track: a floor the bride walks carefully over, which cracks under a heavy
// bride and gives way under a heavier one, or a wall that only a heavy bride smashes through and
// that sends a slim one back.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"

class BreakableGlass : public engine::Component {
public:
    engine::Ref<engine::Prefab> Prefeb;
    engine::Ref<engine::Object> BrakeAbleParent;
    std::vector<engine::Ref<engine::Transform>> BreakAbleParts;
    bool side = false;
    bool canWork = true;
    bool IsWall = false;
    float temp = 1;
    // A floor's pool: how far below the glass its bottom lies, where a bride who falls through
    // comes to rest standing in the water (0: nothing below, she drops out of sight).
    float PoolDepth = 0;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void SwitchSide(bool action);

    // The shattered copy of `prefab` for `glass`, placed where the glass stands, under its parent.
    static engine::Object* SpawnShards(engine::Component& glass, engine::Prefab* prefab,
                                       std::vector<engine::Ref<engine::Transform>>& parts);
    // Every shard grows a little, turns solid and falls away; each is gone a second later.
    static void Shatter(engine::Component& owner, const std::vector<engine::Ref<engine::Transform>>& parts);

private:
    void FloorStep(class PlayerMovement& bride);
    void WallStep(class PlayerMovement& bride);
};
