/*
 * Runs one follower through joining, leaving and finishing, with routines that move it over
 * several frames. Follow and FinalPoses stop the running routines before starting another, so two
 * walks never fight over the transform. canFollow marks membership in the group and lets update
 * copy the bride's rotation and confidence; isFinished ends both that and any further Follow
 * calls.
 */
#include "runner/SquadPlayer.h"

#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/RunRoles.h"

using namespace engine;

namespace {

BrideRole* bride() {
    GameManager* gm = GameManager::instane.get();
    return gm ? gm->Player.get() : nullptr;
}

}  // namespace

void SquadPlayer::reflect(Reflector& r) {
    r.field("canFollow", canFollow);
    r.field("canRotate", canRotate);
    r.field("WalkPosition", WalkPosition);
    r.field("FinalPos", FinalPos);
    r.field("FinalRot", FinalRot);
    r.field("anim", anim);
    r.field("isFinished", isFinished);
}

// Looks the animator up on first use and keeps it, so callers may come before start; it can still
// return null.
Animator* SquadPlayer::animator() {
    if (!anim) anim = object().getComponentInChildren<Animator>(true);
    return anim.get();
}

void SquadPlayer::start() { animator(); }

void SquadPlayer::update() {
    if (!canFollow || isFinished) return;
    BrideRole* b = bride();
    if (!b) return;
    if (canRotate) transform().setRotation(b->transform().rotation());
    // Every follower sets it every frame, so its name is made once.
    static const std::string kConfidence = "Confidence";
    if (Animator* a = animator()) a->setFloat(kConfidence, b->Confidence);
}

void SquadPlayer::Follow(bool action) {
    // Once at the finish a follower has left the run for good; a later score change (a redress
    // reward, say) must not pull it off its place or back into the line-up.
    if (isFinished) return;
    if (action) {
        object().setActive(true);
        // The walk starts just on the change to following, so repeated calls with true don't send
        // the follower back. Stopping the routines also cancels a pending WalkOut, which would
        // otherwise hide a follower that has rejoined.
        if (!canFollow) {
            stopAllRoutines();
            startRoutine(WalkIn());
        }
    } else if (object().activeSelf()) {
        stopAllRoutines();
        startRoutine(WalkOut());
    }
    canFollow = action;
}

Routine SquadPlayer::WalkIn() {
    // Local positions keep the walk relative to the group, which is itself moving with the bride.
    Vec3 from = WalkPosition - Vec3{0, 0, kWalkInFrom};
    transform().setLocalPosition(from);
    for (float t = 0; t < 1;) {
        co_await nextFrame();
        t += world().time().deltaTime() / kWalkInSeconds;
        transform().setLocalPosition(lerp(from, WalkPosition, clamp01(t)));
    }
}

Routine SquadPlayer::WalkOut() {
    // Starts from wherever the follower is, so a walk-in cut short turns into a walk-out without a
    // jump.
    Vec3 from = transform().localPosition();
    Vec3 to = from - Vec3{0, 0, kWalkOutDistance};
    for (float t = 0; t < 1;) {
        co_await nextFrame();
        t += world().time().deltaTime() / kWalkOutSeconds;
        transform().setLocalPosition(lerp(from, to, clamp01(t)));
    }
    // Two seconds of walking and two of waiting mean it is hidden about four seconds after
    // leaving.
    co_await wait(kHideAfterWalkOut);
    object().setActive(false);
}

void SquadPlayer::FinalPoses() {
    stopAllRoutines();
    // An inactive follower plays no walk but is still marked finished, so no later score change
    // can bring it in.
    if (object().activeInHierarchy()) startRoutine(FinishWalk());
    isFinished = true;
}

// Blends over one second in world space, because FinalPos and FinalRot are world values and must
// not depend on where the group stopped.
Routine SquadPlayer::FinishWalk() {
    Vec3 p0 = transform().position();
    Quat r0 = transform().rotation();
    for (float t = 0; t < 1;) {
        co_await nextFrame();
        t += world().time().deltaTime();
        transform().setPosition(lerp(p0, FinalPos, clamp01(t)));
        transform().setRotation(lerp(r0, FinalRot, clamp01(t)));
    }
    BrideRole* b = bride();
    // A confidence of exactly 0.5 counts as sad, and so does having no bride.
    if (b && b->Confidence > 0.5f)
        UpdateAnimation("Idle", true);
    else if (Animator* a = animator())
        a->setTrigger("Sad");
}

void SquadPlayer::UpdateAnimation(const std::string& name, bool action) {
    Animator* a = animator();
    if (!a) return;
    // One of three idle cheers.
    if (name == "Idle") a->setFloat("Cheering", static_cast<float>(world().random().range(0, 3)));
    a->setBool(name, action);
}

void SquadPlayer::SetPos() {
    FinalPos = transform().position();
    FinalRot = transform().rotation();
}
