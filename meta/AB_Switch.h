// The level's surroundings: past the tenth Default level the scenery changes to the second variant.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"

class AB_Switch : public engine::Component {
public:
    std::string FatPath, WeddingPath;
    engine::Ref<engine::Object> Envi;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
};
