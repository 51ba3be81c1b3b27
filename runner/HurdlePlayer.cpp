/*
 * Waits until the bride is closer than EarlyMoveDistance, then walks straight ahead along its own
 * forward direction until its lifetime runs out. StartMove sets CanMove, which both ends the
 * distance check and lets update drive the body. Contact is separate: it can happen before the
 * walk has begun.
 */
#include "runner/HurdlePlayer.h"

#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"

using namespace engine;

namespace {

// The walk layer carries the upper body's swing over the legs of the base layer.
constexpr int kWalkLayer = 1;
// Seconds counted from the first step, not from the level's start: at a MoveSpeed of 2 that is
// about 20 units of walking.
constexpr float kLifetimeAfterStart = 10.0f;

PlayerMovement* bride() {
    GameManager* gm = GameManager::instane.get();
    return PlayerMovement::of(gm);
}

}  // namespace

void HurdlePlayer::reflect(Reflector& r) {
    r.field("Score", Score);
    r.field("MoveSpeed", MoveSpeed);
    r.field("CanMove", CanMove);
    r.field("EarlyMoveDistance", EarlyMoveDistance);
}

void HurdlePlayer::start() {
    Anim = object().getComponent<Animator>();
    rb = object().getComponent<Rigidbody>();
    // Overrides whatever the scene stored, so the walk waits for the distance check.
    CanMove = false;
    if (Anim) Anim->setLayerWeight(kWalkLayer, 1);
}

void HurdlePlayer::update() {
    PlayerMovement* runner = bride();
    if (!CanMove && runner && distance(runner->transform().position(), transform().position()) < EarlyMoveDistance)
        StartMove();
    // Set again every frame, so it replaces the whole velocity, the vertical part included.
    if (CanMove && rb) rb->setVelocity(transform().forward() * MoveSpeed);
}

void HurdlePlayer::StartMove() {
    if (Anim) {
        Anim->setLayerWeight(kWalkLayer, 1);
        Anim->play("Walking", 0);
        Anim->play("Walking", kWalkLayer);
    }
    CanMove = true;
    // Owned by this component: cancelled if it goes first.
    invoke([this] { world().destroy(&object()); }, kLifetimeAfterStart);
}

void HurdlePlayer::onTriggerEnter(Collider& other) {
    if (other.object().compareTag("Player")) HitWithPlayer();
}

void HurdlePlayer::HitWithPlayer() {
    if (PlayerMovement* runner = bride()) runner->Hit();
    if (GameManager* gm = GameManager::instane.get()) gm->Update_Score(static_cast<float>(Score));
    if (Anim) Anim->setTrigger("Hit");
}
