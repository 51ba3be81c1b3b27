/*
 * Shifts an interface element each late update by the screen distance between its pivot and a
 * projected world point.
 */
#include "runner/WorldAnchor.h"

#include "engine/Camera.h"
#include "engine/UI.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Keeps overwriting the result on the way up, so the outermost canvas wins over nested ones.
Canvas* rootCanvasAbove(Object& o) {
    Canvas* found = nullptr;
    for (Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->object().getComponent<Canvas>()) found = c;
    return found;
}

}  // namespace

void placeOverWorldPoint(Object& element, const Vec3& worldPoint) {
    auto* rect = element.getComponent<RectTransform>();
    World& world = element.world();
    Camera* camera = Camera::main(world);
    Canvas* canvas = rootCanvasAbove(element);
    if (!rect || !camera || !canvas) return;
    Vec3 p = camera->worldToScreenPoint(worldPoint, world.system<UISystem>().screenSize());
    // Written as a negation so that NaN is rejected along with points behind the camera.
    if (!(p.z > 0)) return;
    Rect r = rect->rect();
    Vec2 pivotAt{r.x + rect->pivot.x * r.width, r.y + rect->pivot.y * r.height};
    float pixelsPerUnit = canvas->scaleFactor();
    if (!(pixelsPerUnit > 0)) return;
    // The error is in pixels but anchoredPosition is in canvas units: 100 pixels at scale 2 is a
    // shift of 50.
    rect->anchoredPosition = rect->anchoredPosition + (Vec2{p.x, p.y} - pivotAt) / pixelsPerUnit;
}

void WorldAnchor::reflect(Reflector& r) {
    r.field("Target", Target);
    r.field("Offset", Offset);
}

void WorldAnchor::lateUpdate() {
    if (Target) placeOverWorldPoint(object(), Target->position() + Offset);
}
