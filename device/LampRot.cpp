/*
 * Three separate helpers: an endless tween, a delayed activation, and a two-step tool where
 * Collect gathers the children and Fix then works from that list.
 */
#include "device/LampRot.h"

#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

void LampRot::reflect(Reflector& r) { r.field("ZRot", ZRot); }

// Each leg takes 1.4 seconds, so a full swing out and back takes 2.8.
void LampRot::start() { doLocalRotate(transform(), Vec3{0, 0, ZRot}, kLegSeconds).setLoops(-1, LoopType::Yoyo); }

void EnableLater::reflect(Reflector& r) {
    r.field("obj", obj);
    r.field("time", time);
}

void EnableLater::onEnable() {
    Object* target = obj.get();
    if (!target) return;
    target->setActive(false);
    Ref<Object> shown(target);
    pending.cancel();
    pending = invoke(
        [shown] {
            if (shown) shown->setActive(true);
        },
        time);
}

// Disabling during the wait leaves the target hidden until this component is enabled again.
void EnableLater::onDisable() { pending.cancel(); }

void FixObj::reflect(Reflector& r) {
    r.field("childs", childs);
    r.field("position", position);
    r.field("obj", obj);
    r.operation("Collect", this, &FixObj::Collect);
    r.operation("Fix", this, &FixObj::Fix);
}

void FixObj::Collect() {
    childs.clear();
    for (auto& child : object().children()) childs.emplace_back(child.get());
}

void FixObj::Fix() {
    position.clear();
    for (auto& child : childs) {
        // Skipped entries add no position, so indexes in position and childs can differ.
        if (!child) continue;
        Vec3 at = child->transform().position();
        position.push_back(at);
        if (obj) instantiate(*obj, at, Quat::identity(), &object());
    }
}
