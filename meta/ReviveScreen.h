// The five-second revive offer after a fail: a shrinking, colour-changing bar and a countdown
// label; when time runs out the offer closes and the fail screen takes its place.
#pragma once

#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Reflect.h"

namespace engine {
class UIImage;
class Text;
}  // namespace engine

class ReviveScreen : public engine::Component {
public:
    static constexpr float kSeconds = 5;

    float value = 1;  // remaining fraction of the countdown
    engine::Gradient colorStyle;
    engine::Ref<engine::UIImage> fillBar;
    engine::Ref<engine::Text> txt;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void update() override;

    void TimeOut();

private:
    void show();
};
