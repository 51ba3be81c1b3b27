// Fits a full-screen panel into the part of the screen clear of notches and rounded corners, so
// no button hides under a camera cut-out. Unchanged frames cost nothing.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class SafeAreaController : public engine::Component {
public:
    engine::Rect _safeArea{0, 0, 0, 0};  // the area applied last
    engine::Ref<engine::RectTransform> _rectTransform;

    void reflect(engine::Reflector& r) override;
    void update() override;

    void UpdateSafeArea();
};
