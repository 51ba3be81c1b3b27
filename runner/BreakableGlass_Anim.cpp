#include "runner/BreakableGlass_Anim.h"

#include "device/SoundManager.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "runner/BreakableGlass.h"

using namespace engine;

void BreakableGlass_Anim::reflect(Reflector& r) {
    r.field("Prefeb", Prefeb);
    r.field("side", side);
    r.field("canWork", canWork);
}

void BreakableGlass_Anim::onEnable() { Reset(); }

void BreakableGlass_Anim::SwitchSide(bool action) {
    side = action;
    if (auto* own = object().getComponent<Renderer>()) own->setEnabled(!action);
    if (BrakeAbleParent) BrakeAbleParent->setActive(action);
}

// A new copy for every take; the copy of an earlier take is left where it is (its shards are gone
// once it has been broken).
void BreakableGlass_Anim::Reset() {
    BrakeAbleParent = BreakableGlass::SpawnShards(*this, Prefeb.get(), BreakAbleParts);
    SwitchSide(false);
    canWork = true;
}

void BreakableGlass_Anim::Breaked() {
    SwitchSide(true);
    if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::GlassBreak, 1);
    BreakableGlass::Shatter(*this, BreakAbleParts);
}
