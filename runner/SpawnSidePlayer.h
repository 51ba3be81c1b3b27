// The spectators at both sides of the path: places are worked out from the finish back to the
// bride, and a window of four spectators is kept around her, a new one spawned ahead as she passes
// one and the oldest removed behind. Low performance tiers work out the places but spawn nobody.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Reflect.h"

class SpawnSidePlayer : public engine::Component {
public:
    std::vector<engine::Ref<engine::Prefab>> GroupsIns;
    std::vector<engine::Ref<engine::Object>> SpawnedGroups;  // oldest first
    std::vector<engine::Vec3> SpawningPositions;             // nearest to the bride first
    engine::Ref<engine::Transform> Player, FinishPoint;
    int diff = 8;  // the largest gap between two spectators along the path (exclusive)
    bool isLeft = false;
    engine::Ref<engine::Prefab> Dummy;
    int count = 0;
    int atATime = 0;

    static constexpr int kTemplates = 9;
    static constexpr int kWindow = 4;
    static constexpr float kFacing = 140.0f;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void start() override;
    void update() override;

    void Spawn(int counnt);
    void spawnNext();
    void removeSpawned();

private:
    engine::Random random;
    void loadTemplates();
    void placePositions();
};
