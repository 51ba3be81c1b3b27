/*
 * Switches its own object off at start when the level number is above 5.
 */
#include "runner/PetAgain.h"

#include "engine/Object.h"
#include "shared/GameData.h"

void PetAgain::start() {
    if (GameData::LevelNo() > 5) object().setActive(false);
}
