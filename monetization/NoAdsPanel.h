// The no-ads offer panel: shows its camera-throw picture each time it opens.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

namespace engine {
class Object;
}

class NoAdsPanel : public engine::Component {
public:
    engine::Ref<engine::Object> CameraThrowAnim;

    void reflect(engine::Reflector& r) override { r.field("CameraThrowAnim", CameraThrowAnim); }
    void onEnable() override;
};
