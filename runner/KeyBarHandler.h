// The HUD's key counter: the keys held for the chest box, out of the three it takes.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class KeyBarHandler : public engine::Component {
public:
    engine::Ref<engine::Text> _KeyTxt;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
};
