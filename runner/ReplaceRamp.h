// A level-building helper: the object it names is shown just long enough to run its own creation
// step, then put out of sight.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class ReplaceRamp : public engine::Component {
public:
    engine::Ref<engine::Object> ObjtoReplace;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void start() override;
};
