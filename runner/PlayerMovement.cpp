// Steering, edges, stumbles, rewards and resets of the bride.
#include "runner/PlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "appearance/UpdateDress.h"
#include "device/FixedTouchField.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Object.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "monetization/AdsManager.h"
#include "runner/ExtraPath.h"
#include "runner/MagnetController.h"
#include "runner/SquadController.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

// Rewarded placements are named after what the reward is for, then the place that offers it.
constexpr const char* kRewardPurposeGameplay = "Gameplay";
constexpr const char* kExtraPathSuffix = "_Veilmark";

// A swipe slower than this share of the screen width per frame counts as holding still.
constexpr float kSteerDeadZone = 0.1f;
constexpr float kRecentreRate = 4.0f;
constexpr float kHeadingRate = 5.0f;
constexpr float kDriftScale = 50.0f;

constexpr float kStumbleLift = 0.1f;
constexpr float kStarsDelay = 0.3f;
constexpr float kFallRecovery = 1.8f;
constexpr float kHitRecovery = 1.0f;
constexpr int64_t kStumbleVibrationMs = 50;

}  // namespace

void PlayerMovement::reflect(Reflector& r) {
    r.field("ForwordSpeed", ForwordSpeed);
    r.field("MoveBehavior", MoveBehavior);
    r.field("TurnSpeed", TurnSpeed);
    r.field("TurnAngle", TurnAngle);
    r.field("Confidence", Confidence);
    r.field("ResultValue", ResultValue);
    r.field("FatLevel", FatLevel);
    r.field("RampWidth", RampWidth);
    r.field("minWidth", minWidth);
    r.field("maxWidth", maxWidth);
    r.field("DesireAngle", DesireAngle);
    r.field("DesireMoveDir", DesireMoveDir);
    r.field("isFalling", isFalling);
    r.field("FOllowOutBounds", FOllowOutBounds);
    r.field("Head", Head);
    r.field("MoveCamera", MoveCamera);
    r.field("DieCamera", DieCamera);
}

void PlayerMovement::bindParts() {
    rigidbody = object().getComponent<Rigidbody>();
    anim = object().getComponent<Animator>();
    _UpdateDress = object().getComponent<UpdateDress>();
}

// The controller usually resets her during its own awake, which may come first; a runner without
// a controller still needs her parts.
PlayerMovement* PlayerMovement::of(const GameManager* gm) {
    return gm ? dynamic_cast<PlayerMovement*>(gm->Player.get()) : nullptr;
}

void PlayerMovement::awake() {
    if (!rigidbody || !anim || !_UpdateDress) bindParts();
}

void PlayerMovement::Reset() {
    DesireAngle = {};
    isFalling = false;
    FOllowOutBounds = true;
    bindParts();
    if (anim) anim->applyRootMotion = false;
    if (rigidbody) {
        rigidbody->setVelocity({});
        rigidbody->setAngularVelocity({});
    }
    transform().setLocalRotation(Quat::identity());
    if (MoveCamera) MoveCamera->object().setActive(false);
    FatLevel = 0.5f;
    minWidth = -RampWidth;
    maxWidth = RampWidth;

    GameManager* gm = GameManager::instane.get();
    LevelProperties* level = gm ? gm->_LevelProperties() : nullptr;
    Vec3 start = level && level->StartPosition ? level->StartPosition->position() : transform().position();
    if (GameManager::IsCommingAgain) {
        // A paid revive resumes where the bride fell (a few steps back), wearing what she wore.
        transform().setPosition(GameManager::AgainPosition);
        if (_UpdateDress) _UpdateDress->loadPrevious();
    } else {
        transform().setPosition(start);
        bool defaultTheme = !gm || gm->SelectedTheme == GameManager::GameTheme::Default;
        if (defaultTheme && _UpdateDress) _UpdateDress->loadSplash_Previous();
    }
    GameManager::IsCommingAgain = false;
}

void PlayerMovement::OnStartMoving() {
    if (anim) anim->setTrigger("Walking");
}

void PlayerMovement::fixedUpdate() {
    GameManager* gm = GameManager::instane.get();
    if (gm && gm->CanMove && !isFalling) Movemnt();
}

// Steering reads the drag of the last frame, so every physics step of one frame turns her alike.
void PlayerMovement::Movemnt() {
    float dt = world().time().deltaTime();
    float drag = FixedTouchField::NormTouchDistX();
    float turn = drag * static_cast<float>(TurnSpeed);

    DesireAngle.y += turn;
    ClampAngle();
    if (!FixedTouchField::Pressed || std::fabs(drag) <= kSteerDeadZone)
        DesireAngle.y = lerp(DesireAngle.y, 0.0f, dt * kRecentreRate);
    transform().setLocalRotation(lerp(transform().localRotation(), Quat::euler(DesireAngle), dt * kHeadingRate));

    // The heading only shows where she looks; the body moves along the world axes.
    DesireMoveDir.z = ForwordSpeed * MoveBehavior.evaluate(1);
    DesireMoveDir.x = dt * turn * kDriftScale;
    if (rigidbody) rigidbody->setVelocity(DesireMoveDir);

    if (anim) {
        GameManager* gm = GameManager::instane.get();
        bool fatLevel = gm && gm->LevelType == LevelProperties::EndingBasedOn::Fat;
        anim->setFloat("Confidence", fatLevel ? 1.0f : Confidence);
    }
}

// The turn allowed towards an edge of the carpet falls from two thirds of TurnAngle at the centre
// to nothing at that edge, so she can always turn back but never further out.
void PlayerMovement::ClampAngle() {
    float x = transform().position().x;
    MinValue = clamp01((RampWidth + x) / (RampWidth * 1.5f));
    MaxValue = clamp01((RampWidth - x) / (RampWidth * 1.5f));
    float angle = static_cast<float>(TurnAngle);
    DesireAngle.y = std::clamp(DesireAngle.y, -MinValue * angle, MaxValue * angle);
}

// The body is free along x, so the carpet's edges are kept here, after physics has moved her.
void PlayerMovement::update() {
    if (FOllowOutBounds) {
        Vec3 p = transform().localPosition();
        p.x = std::clamp(p.x, minWidth, std::max(minWidth, maxWidth));
        transform().setLocalPosition(p);
    }
    GameManager* gm = GameManager::instane.get();
    if (SquadController* squad = SquadController::of(gm)) squad->ManualUpdate();
}

Routine PlayerMovement::ChangePathArea(bool reset, float min, float max) {
    if (reset) {
        minWidth = -RampWidth;
        maxWidth = RampWidth;
    } else {
        minWidth = min;
        maxWidth = max;
    }
    co_await nextFrame();
}

void PlayerMovement::Fall() { Stumble("Falling", kFallRecovery); }

void PlayerMovement::Hit() { Stumble("Hitting", kHitRecovery); }

// Each stumble schedules its own recovery, even during another one: the earlier recovery then gets
// her up early and the later one lowers her again, so lifts and lowerings always pair up.
void PlayerMovement::Stumble(const std::string& trigger, float recovery) {
    VibrationOld::Vibrate(kStumbleVibrationMs);
    if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::Fall, 1);

    isFalling = true;
    if (rigidbody) rigidbody->setVelocity({});
    if (anim) anim->setTrigger(trigger);
    GameManager* gm = GameManager::instane.get();
    if (SquadController* squad = SquadController::of(gm)) {
        squad->UpdateAnim("Idle", true);
        squad->canFollow = false;
    }
    if (anim) anim->applyRootMotion = true;
    transform().translate({0, kStumbleLift, 0});

    // The controller outlives a level's props, so the timers run on it; without one she keeps her own.
    auto later = [&](std::function<void()> fn, float seconds) {
        if (gm)
            gm->Delay(whileAlive(this, std::move(fn)), seconds);
        else
            invoke(std::move(fn), seconds);
    };
    later([this] { ShowDizzyStars(); }, kStarsDelay);
    later([this] { Recover(); }, recovery);
}

void PlayerMovement::ShowDizzyStars() {
    ParticleManager* particles = ParticleManager::Instance.get();
    if (!particles) return;
    // Stars of an earlier stumble would otherwise circle on for ever, since no recovery hides them.
    if (particle) particle->setActive(false);
    Transform* head = Head ? Head.get() : &transform();
    particle = particles->spawnParticles(ParticleType::circlingStar, head->position(), head->eulerAngles(), head);
}

void PlayerMovement::Recover() {
    isFalling = false;
    GameManager* gm = GameManager::instane.get();
    if (SquadController* squad = SquadController::of(gm)) {
        squad->UpdateAnim("Idle", false);
        squad->FollowAgain();
    }
    if (anim) anim->applyRootMotion = false;
    transform().translate({0, -kStumbleLift, 0});
    if (particle) particle->setActive(false);
}

void PlayerMovement::ExtraPath(Object* obj, ::ExtraPath* path) {
    _path = path;
    RewardObj = obj;
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) return;
    ads->ShowRewarded(whileAlive(this, [this] { onVideoReward(); }),
                      std::string(kRewardPurposeGameplay) + kExtraPathSuffix);
}

void PlayerMovement::onVideoReward() {
    if (RewardObj)
        RewardObj->setActive(true);
    else
        world().system<Services>().analytics().reportError("RewardObj is null for ExtraPath rewarded ad");
    if (_UpdateDress) _UpdateDress->AutoDress();
    if (_path) _path->MoveOnPointsFunc();
}

void PlayerMovement::ResetAgain() {
    if (anim) anim->setTrigger("Walking");
    isFalling = false;
    if (DieCamera) DieCamera->object().setActive(false);
    Vec3 p = transform().position();
    transform().setPosition({0, 0, p.z - 2});
    if (rigidbody)
        rigidbody->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationZ;
}

void PlayerMovement::flipPlayer(float) {}

void PlayerMovement::MagnetDetect(bool, Object* obj) {
    GameData::Store().setInt("FreeMagnert", 1);
    if (MagnetController* magnet = MagnetController::_instance.get()) magnet->OnMagnetSuccess();
    if (obj) obj->setActive(false);
}

// Gates and walls both report her weight the moment it matters, in the shortest form ("FatLevel_0.5").
void PlayerMovement::logFatLevel() {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(FatLevel));
    world().log().debug(std::string("FatLevel_") + buffer);
}
