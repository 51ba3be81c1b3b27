// The first scene of the build: carries the theme of the next gameplay load and the launch flags
// in process-wide statics, and hands over to the gameplay scene.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"

class Splash : public engine::Component {
public:
    static std::string ThemeName;
    static bool FromSplash2;
    static bool PetScenerio;
    static bool LowEnd;

    // Back to the values of a fresh launch (a relaunch in the same process starts here too).
    static void ResetStatics();

    std::string NextScene = "GamePlay";

    void reflect(engine::Reflector& r) override;
    void start() override;
};
