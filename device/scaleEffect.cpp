/*
 * Loops a yoyo scale tween from enabling to disabling.
 */
#include "device/scaleEffect.h"

#include "engine/Object.h"

using namespace engine;

void scaleEffect::reflect(Reflector& r) {
    r.field("RangeEffect", RangeEffect);
    r.field("_Time", _Time);
}

void scaleEffect::onEnable() {
    if (!rest) rest = transform().localScale();
    Vec3 s = *rest;
    // A pulse stopped midway can leave a smaller scale, so the new one starts from rest.
    transform().setLocalScale(s);
    pulse.kill();
    pulse = doScale(transform(), Vec3{s.x - RangeEffect, s.y - RangeEffect, 0}, _Time).setLoops(-1, LoopType::Yoyo);
}

void scaleEffect::onDisable() { pulse.kill(); }
