/*
 * Grows the offer into view, reveals the decline button after a pause, and ends both answers in
 * Afeer, which completes the level. Claiming differs only in storing the pet choice first.
 */
#include "meta/AdoptPetPopUp.h"

#include "engine/Tween.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"

using namespace engine;

void AdoptPetPopUp::reflect(Reflector& r) {
    r.field("NoThanks", NoThanks);
    r.operation("ClaimResult", this, &AdoptPetPopUp::ClaimResult);
    r.operation("NoThanksClick", this, &AdoptPetPopUp::NoThanksClick);
    r.operation("Afeer", this, &AdoptPetPopUp::Afeer);
}

void AdoptPetPopUp::start() {
    GameData::Store().setInt("FirstPet", 1);
    // Starts from nothing so that the tween has something to grow from.
    transform().setLocalScale({0, 0, 0});
    doScale(transform(), 1.0f, 0.2f);
    startRoutine(ShowNoThanksLater());
}

Routine AdoptPetPopUp::ShowNoThanksLater() {
    co_await wait(kHoldBack);
    if (NoThanks) NoThanks->setActive(true);
}

void AdoptPetPopUp::ClaimResult() {
    // Stored as the text "true", not as a number.
    GameData::Store().setString("PetFollow", "true");
    if (NoThanks) NoThanks->setActive(false);
    invoke([this] { Afeer(); }, 0.2f);
}

void AdoptPetPopUp::NoThanksClick() { Afeer(); }

// The pop-up goes before the level completes: the controller offers adoption only while it is not
// already showing the offer.
void AdoptPetPopUp::Afeer() {
    if (NoThanks) NoThanks->setActive(false);
    object().setActive(false);
    // The manager is looked up at this moment, and without one the pop-up just closes.
    if (GameManager* gm = GameManager::instane.get()) gm->Complete();
}
