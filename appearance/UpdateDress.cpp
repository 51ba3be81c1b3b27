#include "appearance/UpdateDress.h"

#include <algorithm>

#include "engine/World.h"
#include "runner/PlayerMovement.h"

void UpdateDress::reflect(engine::Reflector& r) {
    r.field("Dress", Dress);
    r.field("Hairs", Hairs);
    r.field("shoes", shoes);
}

void UpdateDress::Update_Fat(float value) {
    auto* runner = object().getComponent<PlayerMovement>();
    if (!runner) return;
    runner->FatLevel = std::clamp(runner->FatLevel + value, 0.0f, 1.0f);
    world().log().debug("FatLevel_" + std::to_string(runner->FatLevel));
}
