/*
 * At start the pet is placed behind the bride and dressed from the stored pet number and look.
 * Each physics step then steers its body towards a point held by the game manager. The shared
 * Following flag joins the two halves: it is cleared before set-up and raised only when set-up
 * succeeds, so a pet that could not be dressed never chases.
 */
#include "runner/PetFollower.h"

#include <cstdio>
#include <string>

#include <algorithm>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Services.h"
#include "engine/StaticReset.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"

using namespace engine;

bool PetFollower::Following = true;
static const StaticReset resetFollowing([] { PetFollower::Following = true; });

namespace {

void playLoop(const Ref<Object>& sound, bool on) {
    AudioSource* source = sound ? sound->getComponent<AudioSource>() : nullptr;
    if (!source) return;
    // The isPlaying check lets set-up run again without restarting a loop already sounding.
    if (on && !source->isPlaying()) source->play();
    if (!on) source->stop();
}

}  // namespace

void PetFollower::reflect(Reflector& r) {
    PetModels::reflect(r);
    r.field("rb", rb);
    r.field("HeartPar", HeartPar);
}

void PetFollower::start() {
    Following = false;
    GameManager* gm = GameManager::instane.get();
    Vec3 p = transform().position();
    float brideZ = gm && gm->Player ? gm->Player->transform().position().z : p.z;
    // Height is forced to 0 and only x is kept; with no bride to measure from, the pet starts 0.9
    // behind its own place.
    transform().setPosition({p.x, 0, brideZ - 0.9f});
    if (Pet_Update()) return;
    KeyValueStore& store = GameData::Store();
    char text[160];
    std::snprintf(text, sizeof text, "PetFollower index was out of bounds! PetNmbr : %d, LevelNo : %d",
                  store.getInt("PetNmbr", 0), GameData::LevelNo());
    world().system<Services>().analytics().reportError(text);
}

bool PetFollower::Pet_Update() {
    rb = object().getComponent<Rigidbody>();
    KeyValueStore& store = GameData::Store();
    int petNumber = store.getInt("PetNmbr", 0);
    if (!choose(petNumber)) return false;
    GameManager* gm = GameManager::instane.get();
    if (gm) gm->Pet = PetAnim;
    bool dog = isDog(petNumber);
    // The default of -1 counts as level 0 in both dress and level, so a pet without a stored look
    // gets the first one.
    int look = store.getInt(dog ? "RampDogNum" : "RampCatNum", -1);
    if (!dress(petNumber, look)) return false;
    if (dog) {
        if (HeartPar) HeartPar->setActive(level(look) == 2);
    } else if (Pet) {
        // Level 0 sets no scale, so the cat keeps the size its model already has.
        if (level(look) == 1) Pet->transform().setLocalScale({11, 11, 11});
        if (level(look) == 2) Pet->transform().setLocalScale({12, 12, 12});
    }
    if (gm) {
        playLoop(gm->DogSound, dog);
        playLoop(gm->CatSound, !dog);
    }
    Following = true;
    return true;
}

void PetFollower::fixedUpdate() {
    GameManager* gm = GameManager::instane.get();
    if (!Following || !gm || !gm->PetDesiredPos || !rb) return;
    float dt = world().time().deltaTime();
    Vec3 spot = gm->PetDesiredPos->position();
    Vec3 target = spot - Vec3{0, 0, 0.2f};
    // The gap becomes a speed: with a step of 0.02 the factor is 259.2 * 0.02 = 5.184, so a pet
    // 0.5 short of the target moves at about 2.6 and slows as it closes in.
    Vec3 velocity = (target - transform().position()) * (kChase * dt);
    rb->setVelocity(velocity);
    Vec3 look = spot - transform().position();
    // A direction of almost no length gives no usable rotation, so the pet keeps its heading when
    // it stands on the spot.
    if (look.lengthSquared() > 1e-12f)
        transform().setRotation(slerp(transform().rotation(), lookRotation(look), std::min(1.0f, kTurn * dt)));
    if (PetAnim) PetAnim->setFloat("Speed", velocity.length());
}
