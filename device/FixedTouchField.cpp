// Per-frame drag measurement of the full-screen touch surface.
#include "device/FixedTouchField.h"

#include "engine/StaticReset.h"

#include <algorithm>

#include "engine/Input.h"
#include "engine/World.h"

using namespace engine;

Vec2 FixedTouchField::TouchDist;
bool FixedTouchField::Pressed = false;
bool FixedTouchField::Flag = false;
static const engine::StaticReset resetTouch([] {
    FixedTouchField::TouchDist = {};
    FixedTouchField::Pressed = false;
    FixedTouchField::Flag = false;
});
Vec2 FixedTouchField::screenSize{1080, 1920};

float FixedTouchField::NormTouchDistX() { return screenSize.x > 0 ? TouchDist.x / screenSize.x : 0.0f; }

void FixedTouchField::reflect(Reflector& r) {
    r.field("isChangeInPos", isChangeInPos);
    r.field("Help", Help);
    r.field("zeroTouch", zeroTouch);
}

void FixedTouchField::onEnable() {
    if (Help) Help->setActive(true);
    screenSize = world().system<UISystem>().screenSize();
}

void FixedTouchField::onDisable() { Pressed = false; }

void FixedTouchField::onPointerDown(const PointerEventData& e) {
    Pressed = true;
    PointerId = e.pointerId;
    PointerOld = e.position;
    if (Help) Help->setActive(false);
}

void FixedTouchField::onPointerUp(const PointerEventData& e) {
    // A finger that was taken over by a later one no longer ends the drag.
    if (e.pointerId != PointerId) return;
    Pressed = false;
    PointerId = -1;
    if (Help) Help->setActive(true);
}

void FixedTouchField::update() {
    if (!Pressed) {
        TouchDist = zeroTouch;
        return;
    }
    auto& input = world().system<Input>();
    Vec2 current;
    if (PointerId == Input::kMouse) {
        current = input.mousePosition();
    } else {
        // The dragging finger by its id: another finger may be first in the list, and reading it
        // would jump the bride by the distance between the two.
        auto& touches = input.touches();
        auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == PointerId; });
        if (it == touches.end()) {
            TouchDist = zeroTouch;
            return;
        }
        touchPos = it->position;
        current = touchPos;
    }
    TouchDist = current - PointerOld;
    if (isChangeInPos) PointerOld = current;
}
