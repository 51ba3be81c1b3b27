// The no-ads offer's little show: the bride throws the ad box away, again every 2.5 s.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

class NoAdAnim : public engine::Component {
public:
    engine::Ref<engine::Transform> BrideAnim;
    engine::Ref<engine::Object> NoADBox, BoxThrow;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

private:
    engine::Routine Loop();
    void resetBride();
};
