// The bride's social-app performances: the dance on the video stage and the pose at the photo
// frame or the selfie spot, each filmed by the prop's own camera, with the squad joining in.
#include <exception>
#include <string>

#include "device/SoundManager.h"
#include "endings/FinishApproach.h"
#include "endings/SocialAppHandler.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "runner/SquadController.h"
#include "runner/SquadPlayer.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

constexpr float kDanceSeconds = 4.0f;
constexpr float kDanceMusicVolume = 1.0f;
constexpr float kMusicUnderDance = 0.3f;
// Starting from full volume, 0.02 a step takes about 50 steps, and at 0.01 s of waiting per step
// the fade lasts half a second at the least.
constexpr float kFadeStep = 0.02f;
constexpr float kFadeTick = 0.01f;
constexpr float kPoseSeconds = 1.45f;
constexpr float kPostSeconds = 3.0f;

void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

SocialAppHandler* propHandler(GameManager& gm) {
    return gm.SocialAppObj ? gm.SocialAppObj->getComponent<SocialAppHandler>() : nullptr;
}

// Followers join a performance: the drummers stand still, the others do the bride's move.
void squadJoins(GameManager& gm, const std::string& move, bool on) {
    SquadController* squad = gm.haveSquad ? SquadController::of(&gm) : nullptr;
    if (!squad) return;
    // The ending routines pass the same move name with on set to false, so a name changed in only
    // one of the two calls would leave the followers' move switched on.
    for (auto& follower : squad->SquadPlayers)
        if (follower) follower->UpdateAnimation(follower->object().compareTag("Drummer") ? "Idle" : move, on);
}

}  // namespace

// Holds the run with isFalling, stages the dance and leaves the release to TiktokVideoComplete,
// which clears the flag after the dance.
void PlayerMovement::TikTokVideo() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    // An exception in the staging is only logged: the code after the catch still starts the
    // completion routine, without which isFalling would stay set and the bar hidden.
    try {
        isFalling = true;
        finish::halt(rigidbody.get(), anim.get());
        show(gm->Bar, false);
        if (anim) anim->setTrigger("Tiktok");
        if (auto* sound = SoundManager::Instance.get()) {
            // The fade at the end of a dance leaves this source at volume 0, so the volume is
            // raised again before each dance.
            if (sound->TikTokDanceMusic) sound->TikTokDanceMusic->setVolume(kDanceMusicVolume);
            if (sound->BgSound) sound->BgSound->setVolume(kMusicUnderDance);
            sound->PlayTiktok();
        }
        if (SocialAppHandler* prop = propHandler(*gm)) prop->RotCamWork();
        squadJoins(*gm, "Tiktok", true);
    } catch (const std::exception& e) {
        world().log().debug(std::string("TikTokVideo: ") + e.what());
    }
    performances.push_back("Tiktok");
    startRoutine(TiktokVideoComplete());
    GameData::Store().setInt("freeTiktok", 1);
}

// Gives the run back after four seconds, then fades the dance music while she is already walking.
Routine PlayerMovement::TiktokVideoComplete() {
    co_await wait(kDanceSeconds);
    // Fetched only after the wait, since the level may have gone in the meantime.
    GameManager* gm = GameManager::instane.get();
    if (!gm) co_return;
    show(gm->SocialAppObj, false);
    show(gm->Bar, true);
    if (anim) anim->setTrigger("Walking");
    squadJoins(*gm, "Tiktok", false);
    isFalling = false;
    show(gm->GamePlayScreen, true);
    SoundManager* sound = SoundManager::Instance.get();
    Ref<AudioSource> music = sound ? sound->TikTokDanceMusic : Ref<AudioSource>();
    // The reference is tested again on each pass because the audio source can disappear during a
    // wait.
    while (music && music->volume() > 0) {
        music->setVolume(music->volume() - kFadeStep);
        co_await wait(kFadeTick);
    }
    if (music) {
        music->setVolume(0);
        music->stop();
    }
}

void PlayerMovement::InstaPhoto() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    // Read once, so the pose, the stored flag and the recorded performance agree.
    bool selfie = GameManager::SimpleSelfie;
    try {
        isFalling = true;
        finish::halt(rigidbody.get(), anim.get());
        if (selfie) {
            if (anim) anim->setTrigger("Selfie");
            GameData::Store().setInt("freeSelfie", 1);
        } else {
            // Only the photo frame places the camera here; a selfie uses it wherever it already
            // stands.
            if (gm->SelfieCam) {
                gm->SelfieCam->transform().setLocalPosition({-0.057f, 1.659f, 1.079f});
                gm->SelfieCam->transform().setLocalEulerAngles({19.93f, 172.754f, 2.365f});
            }
            if (anim) anim->setTrigger("Insta");
            GameData::Store().setInt("freeInsta", 1);
        }
        show(gm->Bar, false);
        if (SocialAppHandler* prop = propHandler(*gm)) prop->RotCamWork();
        // Followers get "Insta" for a selfie too, which lets InstaPhotoComplete switch both cases
        // off with one call.
        squadJoins(*gm, "Insta", true);
    } catch (const std::exception& e) {
        world().log().debug(std::string("InstaPhoto: ") + e.what());
    }
    performances.push_back(selfie ? "Selfie" : "Instagram");
    startRoutine(InstaPhotoComplete());
}

// She poses for 1.45 s, then the camera and the pop-up show for 3 s, so the run resumes after
// about 4.45 s.
Routine PlayerMovement::InstaPhotoComplete() {
    co_await wait(kPoseSeconds);
    GameManager* gm = GameManager::instane.get();
    if (!gm) co_return;
    show(gm->SelfieCam, true);
    show(gm->InstaPop, true);
    co_await wait(kPostSeconds);
    gm = GameManager::instane.get();
    if (!gm) co_return;
    show(gm->InstaPop, false);
    show(gm->SocialAppObj, false);
    show(gm->SelfieCam, false);
    show(gm->Bar, true);
    if (anim) anim->setTrigger("Walking");
    squadJoins(*gm, "Insta", false);
    isFalling = false;
    show(gm->GamePlayScreen, true);
}
