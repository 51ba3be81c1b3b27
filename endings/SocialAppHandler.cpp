#include "endings/SocialAppHandler.h"

#include <exception>

#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"

using namespace engine;

namespace {
constexpr float kTurnSeconds = 1.3f;
}  // namespace

void SocialAppHandler::reflect(Reflector& r) {
    r.field("_AppType", _AppType);
    r.field("RotCam", RotCam);
    r.field("WaitVal", WaitVal);
    r.field("AdIcon", AdIcon);
    r.field("CamRot1", CamRot1);
    r.field("TimerVal", TimerVal);
    r.operation("On_RewardSuccess", this, &SocialAppHandler::On_RewardSuccess);
    r.operation("RotCamWork", this, &SocialAppHandler::RotCamWork);
}

const char* SocialAppHandler::FreeKey(AppType type) {
    switch (type) {
        case AppType::Tiktok:
            return "freeTiktok";
        case AppType::Instagram:
            return "freeInsta";
        case AppType::Selfie:
            break;
    }
    return "freeSelfie";
}

// A prop whose kind was used for free before needs a rewarded ad, and says so.
void SocialAppHandler::onEnable() {
    try {
        if (AdIcon) AdIcon->setActive(false);
        if (AdIcon && GameData::Store().getInt(FreeKey(_AppType), 0) == 1) AdIcon->setActive(true);
    } catch (const std::exception& e) {
        world().log().debug(std::string("SocialAppHandler: ") + e.what());
    }
}

void SocialAppHandler::On_RewardSuccess() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    // The ad ran while she ran on; once she is past the finish there is no run to perform in.
    if (gm->Isfinished) {
        world().log().debug("the prop's reward came after the finish: no performance");
        return;
    }
    switch (_AppType) {
        case AppType::Tiktok:
            gm->TikTokWork(&object());
            break;
        case AppType::Instagram:
            GameManager::SimpleSelfie = false;
            gm->InstaWork(&object());
            break;
        case AppType::Selfie:
            GameManager::SimpleSelfie = true;
            gm->InstaWork(&object());
            break;
    }
}

// The prop comes to where the cameras look, its own camera takes over, and after a moment it turns
// a little for the shot.
void SocialAppHandler::RotCamWork() {
    try {
        GameManager* gm = GameManager::instane.get();
        if (gm && gm->LookatObj) transform().setPosition(gm->LookatObj->transform().position());
        if (RotCam) RotCam->object().setActive(true);
        if (object().activeInHierarchy()) startRoutine(Turn());
    } catch (const std::exception& e) {
        world().log().debug(std::string("RotCamWork: ") + e.what());
    }
}

Routine SocialAppHandler::Turn() {
    co_await wait(WaitVal);
    if (!object().activeInHierarchy()) co_return;
    doLocalRotate(transform(), {0, -8.4f, 0}, kTurnSeconds);
    world().log().debug("Selfiee");
}
