/*
 * Turns the referenced object on in awake and off again in start, skipping both when no reference
 * is set.
 */
#include "runner/ReplaceRamp.h"

#include "engine/Object.h"

using namespace engine;

void ReplaceRamp::reflect(Reflector& r) { r.field("ObjtoReplace", ObjtoReplace); }

void ReplaceRamp::awake() {
    if (ObjtoReplace) ObjtoReplace->setActive(true);
}

void ReplaceRamp::start() {
    if (ObjtoReplace) ObjtoReplace->setActive(false);
}
