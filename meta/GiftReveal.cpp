/*
 * Supplies the steps a gift panel strings together for its opening, each skipped when its
 * reference is unset, and the payout that follows. claim accepts one reward until resetClaim is
 * called, shows the coin generator and hands the amount to Land, which adds it after the delay.
 */
#include "meta/GiftReveal.h"

#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "meta/CoinsGenerator.h"
#include "shared/GameData.h"

using namespace engine;

void GiftReveal::reflect(Reflector& r) {
    r.field("GifOpen", GifOpen);
    r.field("GifBurst", GifBurst);
    r.field("GiftBox", GiftBox);
    r.field("Gift_Give", Gift_Give);
    r.field("CoinGen", CoinGen);
}

void GiftReveal::openBox() {
    if (GiftBox) GiftBox->setTrigger("GifOpen");
    if (GifOpen) GifOpen->play();
}

void GiftReveal::burst() {
    if (GifBurst) GifBurst->play();
}

void GiftReveal::growGift() {
    if (Gift_Give) doScale(Gift_Give->transform(), 1.5f, 0.3f);
}

void GiftReveal::showCoinGen(bool shown) {
    if (CoinGen) CoinGen->object().setActive(shown);
}

bool GiftReveal::claim(int amount, float landsAfter) {
    if (claimed) return false;
    // Set before the delayed payout starts, so a second press during the wait is refused.
    claimed = true;
    showCoinGen(true);
    startRoutine(Land(amount, landsAfter));
    return true;
}

Routine GiftReveal::Land(int amount, float after) {
    co_await wait(after);
    GameData::Coins(GameData::Coins() + amount);
}

void GiftReveal::stopAnswering(Object* group) {
    if (!group) return;
    for (Button* b : group->getComponentsInChildren<Button>(true)) b->interactable = false;
}
