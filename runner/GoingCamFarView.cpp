/*
 * Moves the virtual camera's far clip plane from its starting value to TargetFar in a straight
 * line. With a start of 20, a target of 50 and a duration of 2, one second gives 35.
 */
#include "runner/GoingCamFarView.h"

#include <cmath>

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

void GoingCamFarView::reflect(Reflector& r) {
    reflectChecked(
        r, "Duration", Duration, [](float v) { return v > 0 && std::isfinite(v); }, "must be positive");
    reflectChecked(
        r, "TargetFar", TargetFar, [](float v) { return v > 0 && std::isfinite(v); }, "must be positive");
}

void GoingCamFarView::start() {
    cam = object().getComponent<VirtualCamera>();
    if (!cam) {
        world().log().error("GoingCamFarView on \"" + object().path() + "\": no virtual camera on the object");
        // Marked done so that finished() does not stay false for a camera that isn't there.
        done = true;
        return;
    }
    startFar = cam->lens.farClipPlane;
}

void GoingCamFarView::update() {
    VirtualCamera* v = cam.get();
    if (done || !v) return;
    timer += Duration > 0 ? world().time().unscaledDeltaTime() / Duration : 1.0f;
    v->lens.farClipPlane = startFar + (TargetFar - startFar) * clamp01(timer);
    if (timer >= 1) done = true;
}
