#include "device/SafeAreaController.h"

#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

void SafeAreaController::reflect(Reflector& r) { r.field("_rectTransform", _rectTransform); }

// Frame hooks run before the canvases are laid out and drawn, so the fitted anchors are in place
// for this frame's picture.
void SafeAreaController::update() { UpdateSafeArea(); }

void SafeAreaController::UpdateSafeArea() {
    auto& ui = world().system<UISystem>();
    Rect safe = ui.safeArea();
    if (safe == _safeArea) return;
    if (!_rectTransform) _rectTransform = object().getComponent<RectTransform>();
    Vec2 screen = ui.screenSize();
    if (!_rectTransform || !(screen.x > 0) || !(screen.y > 0)) return;
    _rectTransform->anchorMin = {safe.x / screen.x, safe.y / screen.y};
    _rectTransform->anchorMax = {(safe.x + safe.width) / screen.x, (safe.y + safe.height) / screen.y};
    _safeArea = safe;
}
