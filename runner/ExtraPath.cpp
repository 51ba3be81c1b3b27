// Only re-enables the bride for now; the waypoints come with the obstacles.
#include "runner/ExtraPath.h"

#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"

void ExtraPath::MoveOnPointsFunc() {
    GameManager* gm = GameManager::instane.get();
    PlayerMovement* runner = gm ? gm->Player.get() : nullptr;
    if (!runner) return;
    runner->isFalling = false;
    runner->FOllowOutBounds = true;
}
