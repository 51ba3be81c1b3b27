/*
 * Drives two animators through a repeating fight in a routine started on each enabling.
 */
#include "endings/CamMonsterAnim.h"

#include "engine/World.h"

using namespace engine;

namespace {
constexpr float kBeatSeconds = 3.0f;
}  // namespace

void CamMonsterAnim::reflect(Reflector& r) {
    r.field("Monster", Monster);
    r.field("Bride", Bride);
}

void CamMonsterAnim::onEnable() { startRoutine(Fighting()); }

// Hiding the camera's object ends the loop with the routine.
Routine CamMonsterAnim::Fighting() {
    while (true) {
        // Nothing else here switches Fight2 or Die2 off, so each six-second round begins by
        // rebinding both animators.
        if (Monster) Monster->rebind();
        if (Bride) Bride->rebind();
        if (Monster) Monster->setBool("Fight2", true);
        if (Bride) Bride->setTrigger("Fight");
        co_await wait(kBeatSeconds);
        if (Monster) Monster->setBool("Die2", true);
        co_await wait(kBeatSeconds);
    }
}
