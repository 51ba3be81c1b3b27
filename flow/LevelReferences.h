// The catalogue the track generators draw from: the item templates of every category, the height
// and lateral offset each category stands at, and one no-repeat draw per category.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "flow/SequenceRandom.h"
#include "shared/SharedTypes.h"

namespace engine {
class Resources;
}

// One item template: set directly, or named by its resource path and loaded on first use.
struct Pick_Items {
    engine::Ref<engine::Prefab> objToUse;
    std::string Path;

    void reflect(engine::Reflector& r);
    // Null when neither is usable; a loaded template is kept in objToUse.
    engine::Prefab* GetObj(engine::Resources& resources);
};

class LevelReferences : public engine::Component {
public:
    // x: lateral offset of the pair from the carpet's middle, y: height above it.
    engine::Vec3 DressH, HairsH, ShoesH, BouquetH, FitH, FatH, Chi_CrownH;
    SequenceRandom DressRandom, HairsRandom, ShoesRandom, BouquetRandom, ChineseCrownsRandom, FitRandom, FatRandom;
    std::vector<Pick_Items> AllDresses1, ChineseDresses1, IndianDresses1, Hairs1, Shoes1, Bouquet1, Fit1, Fat1,
        ChineseCrowns1;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void Init();
    engine::Vec3 ObjHeight(PickableType PickType) const;
    // A template of the category, the next of its no-repeat draw; null for categories without a
    // list here and for empty lists.
    engine::Prefab* GetRandomObj(PickableType PickType);

private:
    const std::vector<Pick_Items>& ThemeDresses() const;
};
