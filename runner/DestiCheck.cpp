/*
 * Switches the listed objects off once, at start, when Splash::LowEnd is set; empty references are
 * skipped.
 */
#include "runner/DestiCheck.h"

#include "engine/Object.h"
#include "flow/Splash.h"

using namespace engine;

void DestiCheck::reflect(Reflector& r) { r.field("FalseObjs", FalseObjs); }

void DestiCheck::start() {
    if (!Splash::LowEnd) return;
    for (const Ref<Object>& o : FalseObjs)
        if (o) o->setActive(false);
}
