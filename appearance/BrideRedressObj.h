// The second copy of the bride on the redress screen: when it first shows it picks a makeover
// within the bride's own lists and wears it, and the claim's reward gives that makeover to the
// bride with her full confidence.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

class RedressPanel;
class UpdateDress;

// One shoe pair of the copy.
struct BrideRedress {
    std::vector<engine::Ref<engine::Renderer>> Object;
    void reflect(engine::Reflector& r) { r.field("Object", Object); }
};

// The copy's Indian dress and its looks, in the order of the bride's Indian dress.
struct IndianDress {
    engine::Ref<engine::Object> Object;
    std::vector<engine::Ref<engine::Material>> cleanMat;
    void reflect(engine::Reflector& r) {
        r.field("Object", Object);
        r.field("cleanMat", cleanMat);
    }
};

class BrideRedressObj : public engine::Component {
public:
    std::vector<BrideRedress> Shoes;
    std::vector<IndianDress> _IndianDress;
    std::vector<engine::Ref<engine::Object>> Dresses, Hairs, Bouqet, Crowns, ChineseDresses, chineseCrowns;
    engine::Ref<engine::Object> chineseHair;
    int shoesRand = 0, HairsRand = 0, dressRand = 0, bouqeRand = 0, crownRand = 0;
    engine::Ref<UpdateDress> _UpdateDress;
    engine::Ref<RedressPanel> _RedressPanel;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void RewardedBride();

private:
    void pick();
    void show();
};
