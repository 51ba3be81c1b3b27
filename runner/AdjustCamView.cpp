/*
 * Overwrites the camera rig's Offset once, on awake, from this object's local position, the rig's
 * world position and the screen's aspect. Without a rig it logs an error and changes nothing.
 */
#include "runner/AdjustCamView.h"

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "runner/CamStepBack.h"

using namespace engine;

void AdjustCamView::reflect(Reflector& r) { r.field("script", script); }

void AdjustCamView::awake() { adjustHeight(); }

void AdjustCamView::adjustHeight() {
    CamStepBack* rig = script.get();
    if (!rig) {
        world().log().error("AdjustCamView on \"" + object().path() + "\": no script (CamStepBack) to adjust");
        return;
    }
    Vec2 size = world().system<RenderSystem>().screen().size();
    float aspect = size.x > 0 && size.y > 0 ? size.x / size.y : 1.0f;
    Vec3 local = transform().localPosition();
    Vec3 rigAt = rig->transform().position();
    // A 1080 by 1920 screen has aspect 0.5625, so z is about 3.204 - 4.198 = -0.994, less the
    // rig's own z.
    rig->Offset = Vec3{local.x - rigAt.x, local.y - rigAt.y, aspect * 5.696582f - 4.198381f - rigAt.z};
}
