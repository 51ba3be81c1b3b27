// A point on the track that puts a pair of items there when it first runs: a good and a bad one
// on opposite sides (a fit gate faces a fat gate), or now and then two alike; the scores are
// drawn from a range and bent by the level's difficulty.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "flow/LevelReferences.h"
#include "shared/SharedTypes.h"

class LevelGenerator : public engine::Component {
public:
    PickableType PickType = PickableType::Dress;
    engine::Vec2 Range{1, 2};
    engine::Ref<LevelReferences> LRef;
    bool BoothSame = false;
    bool BothPositive = false;
    int Dir = 1;
    std::vector<engine::Ref<engine::Transform>> aa;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void GenerateObj();
    // One item of `type` as a child of this point, at lateral offset xValue, with the score after
    // the difficulty's rules.
    void Spawn(float randScore, int Dir, float xValue, PickableType type);
};
