/*
 * Turns the player's first accepted touch into a single finish call on the bride.
 */
#include "endings/MonsterFinishZone.h"

#include "engine/Object.h"
#include "flow/GameManager.h"

using namespace engine;

// Once per attempt, however often she touches it.
void MonsterFinishZone::onTriggerEnter(Collider& other) {
    if (reached || !other.object().compareTag("Player")) return;
    GameManager* gm = GameManager::instane.get();
    if (!gm || !gm->Player || gm->Ending != GameEnding::Monster) return;
    // Set after the checks, so a rejected touch does not use up the one start.
    reached = true;
    gm->Player->MontserFinish();
}
