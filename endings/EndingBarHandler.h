// The countdown bar of the stairs finale choice: it empties over seven seconds and, when the player
// has not chosen by then, plays the walk-off with the top groom.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class EndingBarHandler : public engine::Component {
public:
    engine::Ref<engine::UIImage> EndingBar;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void BarClose();

private:
    engine::Routine CountDown();
};
