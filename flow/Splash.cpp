#include "flow/Splash.h"

#include "engine/Scenes.h"
#include "engine/World.h"
#include "flow/GameManager.h"

std::string Splash::ThemeName = "Default";
bool Splash::FromSplash2 = true;
bool Splash::PetScenerio = false;
bool Splash::LowEnd = false;

void Splash::ResetStatics() {
    ThemeName = "Default";
    FromSplash2 = true;
    PetScenerio = false;
    LowEnd = false;
}

void Splash::reflect(engine::Reflector& r) { r.field("NextScene", NextScene); }

void Splash::start() {
    LowEnd = false;
    GameManager::IsCommingAgain = false;
    world().system<engine::SceneManager>().loadScene(NextScene);
}
