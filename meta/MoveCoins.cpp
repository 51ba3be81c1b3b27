/*
 * Flies the object from where it stands after Delay to the target, then shrinks it, destroys it
 * and buzzes. Fly works out each position as a blend between the start and the target's current
 * place, reading and writing through placeOf and moveTo. Both must use the same space, which is
 * chosen once per flight.
 */
#include "meta/MoveCoins.h"

#include <algorithm>
#include <string>

#include "device/VibrationOld.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Pixels per canvas unit of the root canvas above the element.
float pixelsPerUnit(const Object& o) {
    // The climb goes on to the topmost parent, so the last root canvas met wins. With none, or
    // with a scale of zero, the result is 1 and moveTo can divide by it.
    float s = 1.0f;
    for (const Object* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>(); c && c->isRootCanvas()) s = c->scaleFactor();
    return s > 0 ? s : 1.0f;
}

}  // namespace

void MoveCoins::reflect(Reflector& r) {
    r.field("speed", speed);
    r.field("target", target);
    r.field("Delay", Delay);
    r.field("startMove", startMove);
    // Written as a negated comparison so that a NaN is replaced too.
    if (r.currentMode() == Reflector::Mode::Read && !(speed > 0)) {
        r.context().fieldError("speed", "must be greater than 0; 10 is used");
        speed = 10;
    }
}

void MoveCoins::start() { startRoutine(Fly()); }

Vec3 MoveCoins::placeOf(const Object& o, bool onScreen) {
    if (onScreen)
        if (auto* rt = o.getComponent<RectTransform>()) {
            Rect r = rt->rect();
            return {r.x + r.width / 2, r.y + r.height / 2, 0};
        }
    return o.transform().position();
}

void MoveCoins::moveTo(Object& o, const Vec3& place, bool onScreen) {
    if (onScreen)
        if (auto* rt = o.getComponent<RectTransform>()) {
            Vec3 now = placeOf(o, true);
            float s = pixelsPerUnit(o);
            // The gap is in pixels but anchors are in canvas units: at a scale of 2, a gap of 100
            // pixels moves the anchor by 50.
            rt->anchoredPosition.x += (place.x - now.x) / s;
            rt->anchoredPosition.y += (place.y - now.y) / s;
            return;
        }
    o.transform().setPosition(place);
}

Routine MoveCoins::Fly() {
    co_await wait(Delay);
    // Screen pixels are used only if both ends are interface elements; otherwise both are measured
    // in the world.
    bool onScreen = object().getComponent<RectTransform>() && target && target->object().getComponent<RectTransform>();
    Vec3 from = placeOf(object(), onScreen);
    // A rate of zero or less would never arrive; such a diamond lands at once.
    float rate = speed > 0 ? speed : 0;
    float t = rate > 0 ? 0.0f : 1.0f;
    do {
        // At speed 10 the flight lasts about a tenth of a second.
        if (rate > 0) t += world().time().deltaTime() * rate;
        // If the target is gone the time still runs, so the diamond stays put and then shrinks
        // there.
        if (Transform* to = target.get()) {
            float k = std::clamp(t, 0.0f, 1.0f);
            Vec3 end = placeOf(to->object(), onScreen);
            moveTo(object(), from + (end - from) * k, onScreen);
        }
        co_await nextFrame();
    } while (t < 1);

    // Each step scales this saved size; scaling the current one would compound. The shrink takes
    // half a second.
    Vec3 scale = transform().localScale();
    t = 0;
    while (t < 1) {
        t += 2 * world().time().deltaTime();
        transform().setLocalScale(scale * (1 - std::clamp(t, 0.0f, 1.0f)));
        co_await nextFrame();
    }
    startMove = true;
    world().destroy(&object());
    VibrationOld::Vibrate(20);
}
