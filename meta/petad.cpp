/*
 * Switches AD on at start if the stored "FirstPet" is nonzero.
 */
#include "meta/petad.h"

#include "shared/GameData.h"

void petad::reflect(engine::Reflector& r) { r.field("AD", AD); }

void petad::start() {
    if (AD && GameData::Store().getInt("FirstPet", 0) != 0) AD->setActive(true);
}
