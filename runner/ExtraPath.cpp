/*
 * Puts the bride back into a running state: it clears isFalling, has the squad leave its idle
 * animation and follow again, then sets FOllowOutBounds. Without a runner nothing happens; a
 * missing squad or animator only skips its own step.
 */
#include "runner/ExtraPath.h"

#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "runner/SquadController.h"

using namespace engine;

namespace {

// A moment of extra swagger as she sets off on the golden path.
constexpr float kRewardConfidence = 1.25f;

}  // namespace

void ExtraPath::reflect(Reflector& r) { r.field("points", points); }

void ExtraPath::MoveOnPointsFunc() {
    GameManager* gm = GameManager::instane.get();
    PlayerMovement* runner = PlayerMovement::of(gm);
    if (!runner) return;
    if (runner->anim) runner->anim->setFloat("Confidence", kRewardConfidence);
    runner->isFalling = false;
    if (SquadController* squad = SquadController::of(gm)) {
        squad->UpdateAnim("Idle", false);
        squad->FollowAgain();
    }
    runner->FOllowOutBounds = true;
    if (runner->anim) runner->anim->setFloat("Confidence", runner->Confidence);
}
