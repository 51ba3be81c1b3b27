// Strips the dress meshes a theme never shows from a bride model, so a level draws and morphs only
// the dresses it can use; the scene objects stay for the outfit lists that name them.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"

class DressCalculate : public engine::Component {
public:
    std::vector<engine::Ref<engine::Object>> Default_Dresses, Chinese_Dresses;
    engine::Ref<engine::Object> IndianDress;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
};
