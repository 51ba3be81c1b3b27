/*
 * Turns a press on the touch surface into a drag distance, shared through static fields. Pointer
 * events record the pointer and where it went down, and update measures from there each frame.
 */
#include "runner/FixedTouchField.h"

#include "engine/Input.h"
#include "engine/World.h"

using namespace engine;

Vec2 FixedTouchField::TouchDist;
bool FixedTouchField::Pressed = false;
bool FixedTouchField::Flag = false;
Vec2 FixedTouchField::screenSize{1080, 1920};

// A share of the screen's width, so 108 pixels on a 1080 wide screen give 0.1; a zero width gives
// 0.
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

void FixedTouchField::onPointerUp(const PointerEventData&) {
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
    if (PointerId >= 0 && input.touchCount() > 0) {
        touchPos = input.getTouch(0).position;
        current = touchPos;
    } else {
        current = input.mousePosition();
    }
    TouchDist = current - PointerOld;
    // Moving the origin along makes TouchDist a per-frame step; otherwise it is the offset from
    // the press. Pressed at 100, then 130 and 150: 30 and 20, or 30 and 50.
    if (isChangeInPos) PointerOld = current;
}
