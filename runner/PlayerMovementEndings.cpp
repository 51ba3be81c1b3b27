// The bride's part in the level endings: the wedding walk and verdict, and the hand-overs to the
// other endings' sequences.
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/LevelProperties.h"
#include "runner/PlayerMovement.h"

using namespace engine;

// Until the wedding sequence exists, the altar gives its verdict after a short walk: a kiss for a
// confident bride, a rejection otherwise, with the reason the level type calls for.
void PlayerMovement::FinishMove() {
    if (rigidbody) rigidbody->setVelocity({});
    startRoutine(WeddingVerdict());
}

Routine PlayerMovement::WeddingVerdict() {
    co_await wait(2.0f);
    GameManager* gm = GameManager::instane.get();
    if (!gm) co_return;
    if (Confidence > 0.3f) {
        gm->Complete();
    } else {
        bool fat = gm->LevelType == LevelProperties::EndingBasedOn::Fat;
        gm->FailGame(fat ? "LOSE FAT NEXT TIME" : "DRESS BETTER NEXT TIME", false, false);
    }
}
void PlayerMovement::KissAnyWay() { world().log().debug("KissAnyWay"); }
void PlayerMovement::MonsterChasing(Transform*, Transform*) { world().log().debug("MonsterChasing"); }
void PlayerMovement::TikTokVideo() { world().log().debug("TikTokVideo"); }
void PlayerMovement::InstaPhoto() { world().log().debug("InstaPhoto"); }
