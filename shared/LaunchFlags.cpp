/*
 * Defines the flags and registers their reset. The initial values and those in ResetStatics must
 * agree, or a second session would start differently.
 */
#include "shared/LaunchFlags.h"

#include "engine/StaticReset.h"

std::string LaunchFlags::ThemeName = "Default";
bool LaunchFlags::FromSplash2 = true;
bool LaunchFlags::PetScenerio = false;
bool LaunchFlags::LowEnd = false;

void LaunchFlags::ResetStatics() {
    ThemeName = "Default";
    FromSplash2 = true;
    PetScenerio = false;
    LowEnd = false;
}
static const engine::StaticReset resetLaunchFlags(&LaunchFlags::ResetStatics);
