/*
 * Replays a short show in a loop that starts when the component is enabled, putting the bride back
 * in place before each round.
 */
#include "monetization/NoAdAnim.h"

#include "engine/Object.h"

using namespace engine;

void NoAdAnim::reflect(Reflector& r) {
    r.field("BrideAnim", BrideAnim);
    r.field("NoADBox", NoADBox);
    r.field("BoxThrow", BoxThrow);
}

void NoAdAnim::resetBride() {
    if (!BrideAnim) return;
    BrideAnim->setLocalPosition({0, 0, 0});
    BrideAnim->setLocalRotation(Quat::identity());
}

void NoAdAnim::onEnable() {
    resetBride();
    startRoutine(Loop());
}

Routine NoAdAnim::Loop() {
    for (;;) {
        // The loop returns here without a wait after switching the object off, so each round turns
        // it off and straight on again.
        if (BoxThrow) BoxThrow->setActive(true);
        co_await wait(2.5f);
        if (BoxThrow) BoxThrow->setActive(false);
        resetBride();
    }
}
