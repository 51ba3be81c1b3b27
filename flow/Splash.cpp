/*
 * Carries the launch from the accepted policy to gameplay. awake sets the launch flags, and
 * OnPolicyAccepted starts one routine that fills the bar, warms up shaders, loads the gameplay
 * scene with activation held back, and then lets it activate.
 */
#include "flow/Splash.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Scenes.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "monetization/AdConstants.h"
#include "monetization/AdsManager.h"
#include "shared/GameData.h"

using namespace engine;

void Splash::reflect(Reflector& r) {
    r.field("Loading", Loading);
    r.field("FillBar", FillBar);
    r.field("shadervarient", shadervarient);
}

void Splash::awake() {
    ThemeName = "Default";
    // Vibration is on out of the box; after the first launch the player's choice stands.
    if (!GameData::Store().hasKey("Vibb")) {
        GameData::Vibration(1);
        GameData::Store().setInt("Vibb", 1);
    }
    FromSplash2 = true;
    LowEnd = false;
}

void Splash::OnPolicyAccepted() {
    // A second call must not start another routine, which would advance the same t and fill the
    // bar too fast.
    if (loadingStarted) return;
    loadingStarted = true;
    if (Loading) Loading->setActive(true);
    startRoutine(LoadingRoutine());
}

Routine Splash::LoadingRoutine() {
    GameManager::IsCommingAgain = false;
    co_await wait(0.1f);
    PetScenerio = true;
    if (AdConstants::ShowAppOpenAfterwards())
        if (AdsManager* ads = AdsManager::Instance.get()) ads->SetAppOpenAutoShow(true);

    auto startLoad = [this] {
        sceneLoad = world().system<SceneManager>().loadSceneAsync(kGamePlayBuildIndex);
        if (sceneLoad) sceneLoad->allowSceneActivation = false;
    };
    bool warmedUp = false;
    t = 0;
    while (t < 1) {
        // The fill gains deltaTime / 7, so shaders warm up after about 1.75 s and the load starts
        // after about 3.5 s.
        t += world().time().deltaTime() / kFillSeconds;
        if (FillBar) FillBar->setFillAmount(t);
        if (!warmedUp && t > 0.25f) {
            warmedUp = true;
            if (shadervarient) shadervarient->warmUp();
        }
        if (!sceneLoad && t > 0.5f) startLoad();
        co_await nextFrame();
    }
    // The loop calls startLoad before it ends, so this is a further try for when no operation came
    // back.
    if (!sceneLoad) startLoad();
    co_await wait(1.0f);
    if (!sceneLoad || sceneLoad->failed()) {
        world().log().error("Splash: the gameplay scene (build index 1) cannot be loaded" +
                            (sceneLoad ? ": " + sceneLoad->error() : std::string()));
        co_return;
    }
    sceneLoad->allowSceneActivation = true;
}
