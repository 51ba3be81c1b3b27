// A button's press or close animation: plays its state, then runs the designer's follow-up calls
// a moment later, so a panel closes after its animation rather than cutting it off.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Operations.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class AnimationControll : public engine::Component {
public:
    enum class animTypes { Close = 0, Pressed = 1 };

    engine::Ref<engine::Button> btn;
    animTypes Anim = animTypes::Close;
    float delay = 0.3f;
    std::vector<engine::OperationCall> OnDelayClick;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void onDisable() override;

    void OnClick();
    void CloseOnly();

private:
    engine::DelayHandle pending;
};

template <>
struct engine::EnumNames<AnimationControll::animTypes> {
    static const std::vector<std::pair<AnimationControll::animTypes, const char*>>& list();
};
