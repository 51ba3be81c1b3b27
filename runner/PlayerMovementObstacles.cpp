// The bride's scripted sequences on the track's obstacles: falling through a glass floor that broke
// under her, bouncing back from a wall she could not pass, and jumping over a wall when slim enough.
#include <string>

#include "device/SoundManager.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "runner/SquadController.h"

using namespace engine;

namespace {

constexpr float kGlassHitPause = 1.5f;
constexpr float kTurnBackRate = 2.0f;  // the turn and push back take half a second
constexpr float kPushBack = 0.5f;
constexpr float kFailPanelDelay = 3.0f;
constexpr float kJumpTime = 2.0f;
// The jump clip carries her this far forward, over the wall, with its peak this high; headless
// animators play no clips, so the routine moves her the way the clip's root motion would.
constexpr float kJumpCarry = 2.4f;
constexpr float kJumpHeight = 1.2f;

SquadController* squadOf() {
    GameManager* gm = GameManager::instane.get();
    return SquadController::of(gm);
}

// The squad stands with her, facing the way it ran, while an obstacle holds her up.
void stopSquad() {
    if (SquadController* squad = squadOf()) {
        squad->UpdateAnim("Idle", true);
        squad->canFollow = false;
        squad->UpdateSquadRotate(false);
    }
}

void failRun(const std::string& reason) {
    if (GameManager* gm = GameManager::instane.get()) gm->FailGame(reason, false, true);
}

void playSound(SoundType type) {
    if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayOnShot(type, 1);
}

}  // namespace

Routine PlayerMovement::GlassFall(float poolDepth, float openingAhead) {
    isFalling = true;
    if (rigidbody) rigidbody->setVelocity({});
    stopSquad();
    if (SquadController* squad = squadOf()) squad->UpdateSquadCount(0);
    // Free on every axis, gravity takes her down through the hole in the floor.
    if (rigidbody) rigidbody->constraints = RigidbodyConstraints::None;
    if (poolDepth > 0) startRoutine(LandInPool(transform().position().y - poolDepth));
    if (anim) anim->setTrigger("FallIntoPool");
    if (DieCamera) {
        // Framed afresh from its designed place at every fall, wherever the last one drew it.
        if (!dieCameraDesign) dieCameraDesign = fall::Pose{DieCamera->localPosition(), DieCamera->localRotation()};
        fall::Pose pose = fall::framing(*dieCameraDesign, poolDepth, openingAhead);
        DieCamera->setLocalPosition(pose.position);
        DieCamera->setLocalRotation(pose.rotation);
        DieCamera->object().setActive(true);
    }
    // The fall camera has the screen to itself: the run's counters and buttons would cover the pool.
    if (GameManager* gm = GameManager::instane.get(); gm && gm->GamePlayScreen) gm->GamePlayScreen->setActive(false);
    playSound(SoundType::Fail);
    co_await wait(kFailPanelDelay);
    failRun("LOSE FAT TO SURVIVE ON GLASS");
}

// Solid colliders do not hold a falling body up, so the fall itself stops her on the pool's bottom:
// the first frame that takes her below it puts her back on it and holds her there, in the water.
Routine PlayerMovement::LandInPool(float bottom) {
    while (isFalling) {
        co_await nextFrame();
        if (!isFalling) co_return;
        Vec3 p = transform().position();
        if (p.y > bottom) continue;
        transform().setPosition({p.x, bottom, p.z});
        if (rigidbody) {
            rigidbody->setVelocity({});
            rigidbody->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
        }
        co_return;
    }
}

Routine PlayerMovement::GlassWall(std::string reason) {
    isFalling = true;
    if (rigidbody) rigidbody->setVelocity({});
    stopSquad();
    if (anim) anim->setTrigger("GlassHit");
    co_await wait(kGlassHitPause);

    Quat fromRotation = transform().localRotation();
    Vec3 fromPosition = transform().position();
    Quat facingBack = Quat::euler({0, 180, 0});
    float t = 0;
    while (t < 1) {
        t += kTurnBackRate * world().time().deltaTime();
        transform().setLocalRotation(slerp(fromRotation, facingBack, t));
        transform().setPosition(fromPosition + Vec3{0, 0, -kPushBack} * clamp01(t));
        co_await nextFrame();
    }
    playSound(SoundType::Fail);
    co_await wait(kFailPanelDelay);
    failRun(reason);
}

Routine PlayerMovement::WallToJump() {
    logFatLevel();
    if (FatLevel >= 0.5f) {
        startRoutine(GlassWall("LOSE FAT TO JUMP OVER WALL"));
        co_return;
    }
    isFalling = true;
    if (rigidbody) rigidbody->setVelocity({});
    stopSquad();
    if (anim) {
        anim->applyRootMotion = true;
        anim->setTrigger("JumpOnWall");
    }
    startRoutine(PetJump());

    Vec3 from = transform().position();
    Nanos end = world().time().scaledNanos() + durationNanos(kJumpTime);
    do {
        co_await nextFrame();
        float f = clamp01(1.0f - static_cast<float>(toSeconds(end - world().time().scaledNanos())) / kJumpTime);
        transform().setPosition(from + Vec3{0, kJumpHeight * 4 * f * (1 - f), kJumpCarry * f});
    } while (world().time().scaledNanos() < end);

    if (anim) anim->applyRootMotion = false;
    if (SquadController* squad = squadOf()) {
        squad->UpdateAnim("Idle", false);
        squad->canFollow = true;
        squad->UpdateSquadRotate(true);
    }
    isFalling = false;
}

Routine PlayerMovement::PetJump() {
    GameManager* gm = GameManager::instane.get();
    if (!gm || !gm->Pet) co_return;
    Ref<Animator> pet = gm->Pet;
    co_await wait(0.2f);
    if (!pet) co_return;
    pet->setBool("Jump", true);
    doLocalJump(pet->transform(), {0, 0, 0}, 1.01f, 1, 1.1f);
    co_await wait(1.0f);
    if (pet) pet->setBool("Jump", false);
}
