// Decoration a low-end phone does without: the objects it names are hidden there.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"

class DestiCheck : public engine::Component {
public:
    std::vector<engine::Ref<engine::Object>> FalseObjs;

    void reflect(engine::Reflector& r) override;
    void start() override;
};
