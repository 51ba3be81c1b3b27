/*
 * Drives a virtual camera's offset and, when CanFollow is set, moves the rig along with its
 * target. Awake finds the target and records the distance to it, and start claims the camera and
 * fits Offset to the screen. SetpBack only stores a new DesirePos; lateUpdate eases the camera
 * towards the sum of the two.
 */
#include "runner/CamStepBack.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"

using namespace engine;

void CamStepBack::reflect(Reflector& r) {
    r.field("cam", cam);
    r.field("PosBehavior", PosBehavior);
    r.field("Target", Target);
    r.field("CanFollow", CanFollow);
    r.field("CamParent", CamParent);
    r.field("Offset", Offset);
    r.field("DesirePos", DesirePos);
}

void CamStepBack::awake() {
    if (!CanFollow) return;
    if (!Target) {
        // The manager's player is preferred; searching the scene is the fallback.
        GameManager* manager = world().findObjectOfType<GameManager>();
        BrideRole* bride = manager && manager->Player ? manager->Player.get() : nullptr;
        if (!bride) bride = world().findObjectOfType<PlayerMovement>();
        if (bride) Target = &bride->transform();
    }
    if (!Target) {
        world().log().error("CamStepBack on \"" + object().path() +
                            "\": CanFollow is set but there is no bride to follow");
        return;
    }
    // Measured in world space and before reparenting, so it reflects the placement the rig was
    // created with.
    followOffset = transform().position() - Target->position();
    if (Transform* parent = CamParent.get()) transform().setParent(parent, true);
}

void CamStepBack::start() {
    takeCam();
    adjustHeight();
}

VirtualCamera* CamStepBack::takeCam() {
    if (!cam) {
        cam = object().getComponentInChildren<VirtualCamera>(true);
        if (!cam) {
            world().log().error("CamStepBack on \"" + object().path() + "\": no virtual camera to drive");
            return nullptr;
        }
    }
    cam->offsetEnabled = true;
    return cam.get();
}

void CamStepBack::adjustHeight() {
    Vec2 size = world().system<RenderSystem>().screen().size();
    float aspect = size.x > 0 && size.y > 0 ? size.x / size.y : 1.0f;
    // Aspect 0.5625 gives 3.75 - 5 = -1.25. From 0.75 upwards the result is 0, and at 0.3 or below
    // it stays at -3.
    Offset = Vec3{0, 0, std::clamp(aspect * 20.0f / 3.0f - 5.0f, -3.0f, 0.0f)};
}

void CamStepBack::SetpBack(float steps) {
    // NaN and infinity count as no step, which keeps them out of the camera's position.
    float s = std::isfinite(steps) ? std::clamp(steps, 0.0f, kMaxStepBack) : 0.0f;
    // The curve works on 0..1, so steps are scaled down and back: with the default line, 2 becomes
    // 0.4 and then 2 again.
    s = PosBehavior.evaluate(s / kMaxStepBack) * kMaxStepBack;
    // This can be called before start has claimed a camera.
    VirtualCamera* v = cam ? cam.get() : takeCam();
    Vec3 f = v ? v->transform().forward() : transform().forward();
    // Moves against the view direction, with the vertical part cut to a third so the camera climbs
    // less as it backs away.
    DesirePos = Vec3{-f.x * s, -f.y * s / 3.0f, -f.z * s};
}

void CamStepBack::lateUpdate() {
    // Covers a part of the remaining distance each frame, 4 percent at 0.02 s; the clamp stops a
    // long frame from overshooting.
    float t = clamp01(2.0f * world().time().deltaTime());
    if (VirtualCamera* v = cam.get()) v->offset = lerp(v->offset, Offset + DesirePos, t);
    if (CanFollow)
        if (Transform* target = Target.get()) transform().setPosition(target->position() + followOffset);
}
