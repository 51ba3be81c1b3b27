/*
 * Sets the bride's animator walking when the cinematic is enabled, and offers two operations that
 * rebuild and break the cinematic glass. The animator and the glass are both optional: whatever
 * depends on an unset one is skipped.
 */
#include "runner/CamBreakAnim.h"

#include "engine/Object.h"
#include "engine/World.h"
#include "runner/BreakableGlass_Anim.h"

using namespace engine;

void CamBreakAnim::reflect(Reflector& r) {
    r.field("Bride", Bride);
    r.field("_BreakableGlass_Anim", _BreakableGlass_Anim);
    r.operation("glassReset", this, &CamBreakAnim::glassReset);
    r.operation("GlassBreak", this, &CamBreakAnim::GlassBreak);
}

void CamBreakAnim::onEnable() {
    Animator* bride = Bride.get();
    if (!bride) return;
    bride->setTrigger("Walking");
    // A fixed value for the animator only; no player's confidence is read or changed.
    bride->setFloat("Confidence", 10);
}

void CamBreakAnim::glassReset() {
    if (BreakableGlass_Anim* glass = _BreakableGlass_Anim.get()) glass->Reset();
}

void CamBreakAnim::GlassBreak() {
    if (BreakableGlass_Anim* glass = _BreakableGlass_Anim.get()) glass->Breaked();
}
