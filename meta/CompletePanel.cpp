/*
 * Fixes the payout when the panel awakes, pays it at most once, and then leads on to the next
 * level. Declining runs PayAndGoOn, which pays, waits and calls goOn; Continue calls goOn
 * directly. The paid and wentOn flags make these paths safe to overlap, and goOn may put the chest
 * box or the between-levels panel before the next level.
 */
#include "meta/CompletePanel.h"

#include <string>

#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/RunRoles.h"
#include "meta/ChestBoxController.h"
#include "meta/CoinsGenerator.h"
#include "meta/MultiRewardOnVideo.h"
#include "monetization/AdsManager.h"
#include "shared/GameData.h"

using namespace engine;

int CompletePanel::PriceAmount = 0;

void CompletePanel::reflect(Reflector& r) {
    r.field("PriceTxt", PriceTxt);
    r.field("PriceTxt2", PriceTxt2);
    r.field("Obj2x", Obj2x);
    r.field("NoThanksBtn", NoThanksBtn);
    r.field("CoinGen", CoinGen);
    r.operation("NoThanksClick", this, &CompletePanel::NoThanksClick);
    r.operation("showAd_OnNoThanks", this, &CompletePanel::showAd_OnNoThanks);
    r.operation("ContinueClick", this, &CompletePanel::ContinueClick);
}

int CompletePanel::BasePayout(int tempCoins, World& world) {
    if (tempCoins != 0) return tempCoins;
    // The upper bound is exclusive, so the consolation is 50, 100, 150 or 200.
    return world.random().range(1, 5) * 50;
}

void CompletePanel::awake() {
    PriceAmount = BasePayout(GameData::Temp_Coins, world());
    if (PriceTxt) PriceTxt->text = "+" + std::to_string(PriceAmount);
    if (PriceTxt2) PriceTxt2->text = "Get " + std::to_string(PriceAmount);
    GameManager::User_TryAgain = false;
}

// The plain payout: the offer gives way to a Continue, so the player always has a button while the
// diamonds fly, and one choice at a time.
void CompletePanel::NoThanksClick() {
    // An offer object without the reward component has nothing to settle and is just hidden.
    if (auto* offer = Obj2x ? Obj2x->getComponent<MultiRewardOnVideo>() : nullptr)
        offer->Settle();
    else if (Obj2x)
        Obj2x->setActive(false);
    if (NoThanksBtn) NoThanksBtn->setActive(false);
    startRoutine(PayAndGoOn());
}

bool CompletePanel::claimPayout() {
    if (paid) return false;
    paid = true;
    return true;
}

Routine CompletePanel::PayAndGoOn() {
    // When the payout was already claimed, only the payment is skipped; the pause and the way
    // onward still follow.
    if (claimPayout()) {
        if (CoinGen) CoinGen->object().setActive(true);
        GameData::Coins(GameData::Added(GameData::Coins(), PriceAmount));
    }
    co_await wait(3.0f);
    goOn();
}

void CompletePanel::goOn() {
    GameManager* gm = GameManager::instane.get();
    // The manager is checked before wentOn is set, so a call made without one does not use up the
    // only passage.
    if (!gm || wentOn) return;
    wentOn = true;
    // A level finished with a full set of keys opens the chest box; the next level follows it.
    if (!chestOpened && GameData::Store().getInt("KeyVal", 0) >= ChestBoxController::kKeys)
        if (auto* chest = world().findObjectOfType<ChestBoxController>(true)) {
            chestOpened = true;
            // Held as a Ref, not a raw pointer, because the manager may be gone by the time the
            // chest box closes. That callback goes straight to the next level, without the
            // between-levels panel.
            Ref<GameManager> next(gm);
            chest->openThen([next] {
                if (GameManager* m = next.get()) m->Next();
            });
            return;
        }
    if (!betweenOpened)
        if (auto* between = world().findObjectOfType<BetweenLevelsRole>(true)) {
            betweenOpened = true;
            // True means the other panel has taken over; false falls through to the next level.
            if (between->OpenBetweenLevels()) return;
        }
    gm->Next();
}

void CompletePanel::showAd_OnNoThanks() { AdsIntervalManager::ShowInterstitial("LevelComplete_ContinueButton"); }

void CompletePanel::ContinueClick() { goOn(); }
