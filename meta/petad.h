// The video badge on a pet pickup: shown once the free pet has been offered, since every pickup
// after that costs a rewarded video.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"

class petad : public engine::Component {
public:
    engine::Ref<engine::Object> AD;

    void reflect(engine::Reflector& r) override;
    void start() override;
};
