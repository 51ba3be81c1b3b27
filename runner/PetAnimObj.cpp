/*
 * Clears the shared following flag at start, then dresses the model from its own stored cat or dog
 * look, 0 when none is stored.
 */
#include "runner/PetAnimObj.h"

#include "runner/PetFollower.h"
#include "shared/GameData.h"

using namespace engine;

void PetAnimObj::start() {
    PetFollower::Following = false;
    Pet_Update();
}

bool PetAnimObj::Pet_Update() {
    KeyValueStore& store = GameData::Store();
    int petNumber = store.getInt("PetNmbr", 0);
    if (!choose(petNumber)) return false;
    return dress(petNumber, store.getInt(isDog(petNumber) ? "DogNum" : "CatNum", 0));
}
