// A developer overlay: the smoothed frame time and rate in one label across the top of the screen.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class FPSDisplay : public engine::Component {
public:
    static engine::Ref<FPSDisplay> Instance;

    engine::TextAnchor fpsAnchor = engine::TextAnchor::UpperLeft;
    engine::Color color{1, 0, 0, 1};
    int fontSize = 3;
    float deltaTime = 0;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void onDestroy() override;
    void update() override;

    // "16.7 ms (60 fps)".
    static std::string Text(float deltaTime);
};
