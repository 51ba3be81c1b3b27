/*
 * Starts the fight with its own fight point and monster when an object tagged Player enters the
 * trigger.
 */
#include "runner/MonsterFightObj.h"

#include "engine/Object.h"
#include "flow/GameManager.h"

using namespace engine;

void MonsterFightObj::reflect(Reflector& r) {
    r.field("Monster", Monster);
    r.field("FightPoint", FightPoint);
}

void MonsterFightObj::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (GameManager* gm = GameManager::instane.get()) gm->StartFight(FightPoint.get(), Monster.get());
}
