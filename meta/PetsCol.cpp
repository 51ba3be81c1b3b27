/*
 * On enabling, shows one of the pet models, or switches the pickup off when Splash::PetScenerio is
 * unset. The first touch by an object tagged "Player" then decides: with FirstPet at 1 it only
 * asks for the video, and OnReward does the swap; otherwise the follower appears at once and this
 * class stores nothing.
 */
#include "meta/PetsCol.h"

#include "engine/Physics.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "shared/GameData.h"

using namespace engine;

void PetsCol::reflect(Reflector& r) {
    r.field("Pets", Pets);
    r.field("onetime", onetime);
    r.field("_RewardVideoAdCaller_CB", _RewardVideoAdCaller_CB);
    r.operation("OnReward", this, &PetsCol::OnReward);
}

void PetsCol::onEnable() {
    onetime = true;
    if (!Splash::PetScenerio) {
        object().setActive(false);
        return;
    }
    for (auto& model : Pets)
        if (model) model->setActive(false);
    KeyValueStore& store = GameData::Store();
    // Model 1 appears only when FirstPet is not 0 and PetNmbr is 0; otherwise it is model 0.
    size_t shown = store.getInt("FirstPet", 0) == 0 || store.getInt("PetNmbr", 0) != 0 ? 0 : 1;
    if (shown < Pets.size() && Pets[shown]) Pets[shown]->setActive(true);
}

void PetsCol::onTriggerEnter(Collider& other) {
    if (!onetime || !other.object().compareTag("Player")) return;
    // Cleared at once, so further contacts do nothing until the pickup is enabled again.
    onetime = false;
    if (GameData::Store().getInt("FirstPet", 0) == 1) {
        if (_RewardVideoAdCaller_CB) _RewardVideoAdCaller_CB->CallRewardedVideo();
        world().log().debug("Rewardedd");
        return;
    }
    world().log().debug("Pet free");
    // It runs with her for this level; the adoption offer before the level completes keeps it.
    showFollower();
    transform().setLocalScale({0, 0, 0});
}

void PetsCol::OnReward() {
    for (auto& model : Pets)
        if (model) model->setActive(false);
    KeyValueStore& store = GameData::Store();
    // Flips the stored number: 0 becomes 1, and anything else becomes 0.
    store.setInt("PetNmbr", store.getInt("PetNmbr", 0) == 0 ? 1 : 0);
    showFollower();
    transform().setLocalScale({0, 0, 0});
    store.setString("PetFollow", "true");
}

void PetsCol::showFollower() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    // An existing follower is reused; PetReady is called only when there is none, and its result
    // is checked again below.
    if (!gm->PetObj) gm->PetReady();
    if (gm->PetObj) gm->PetObj->setActive(true);
}
