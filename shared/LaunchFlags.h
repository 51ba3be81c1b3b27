// The launch flags the splash screen carries across scene loads: the theme of the next gameplay
// load, the low-end device switch and how the game was entered. They sit below the game flow so
// the sound and effect services can read them; Splash derives from this, so Splash::ThemeName
// names the same flag.
#pragma once

#include <string>

struct LaunchFlags {
    static std::string ThemeName;
    static bool FromSplash2;
    static bool PetScenerio;
    static bool LowEnd;

    // Back to the values of a fresh launch (a relaunch in the same process starts here too).
    static void ResetStatics();
};
