/*
 * Each time the panel is enabled it clears the previous claim and hides both option groups, then
 * either runs Opening, if TimerControl1::GiftTimeComplete is set, or shows the time left with the
 * early offer. ClaimBefore leads into the same Opening. Both collect operations end in take, which
 * pays through the base class's claim and starts Closing only when that claim was accepted.
 */
#include "meta/GiftOpenObj.h"

#include <string>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/TimerControl1.h"
#include "shared/GameData.h"

using namespace engine;

void GiftOpenObj::reflect(Reflector& r) {
    GiftReveal::reflect(r);
    r.field("AfterTime_Items", AfterTime_Items);
    r.field("BeforeTime_Items", BeforeTime_Items);
    r.field("TimerTxt", TimerTxt);
    r.field("GiftBtn", GiftBtn);
    r.field("_TimerControl1", _TimerControl1);
    r.field("x2Txt", x2Txt);
    r.operation("ClaimBefore", this, &GiftOpenObj::ClaimBefore);
    r.operation("CollectClick", this, &GiftOpenObj::CollectClick);
    r.operation("Claim2X", this, &GiftOpenObj::Claim2X);
}

void GiftOpenObj::showOptions(bool after, bool before) {
    if (AfterTime_Items) AfterTime_Items->setActive(after);
    if (BeforeTime_Items) BeforeTime_Items->setActive(before);
}

void GiftOpenObj::onEnable() {
    resetClaim();
    showOptions(false, false);
    showCoinGen(false);
    // Zero size here hides the reward picture until growGift enlarges it late in Opening.
    if (Gift_Give) Gift_Give->transform().setLocalScale({0, 0, 0});
    if (GiftBox) GiftBox->rebind();
    // take switched these buttons off on an earlier showing, so they must be made to answer again.
    if (AfterTime_Items)
        for (Button* b : AfterTime_Items->getComponentsInChildren<Button>(true)) b->interactable = true;
    if (TimerControl1::GiftTimeComplete) {
        startRoutine(Opening());
    } else {
        if (TimerTxt) TimerTxt->setActive(true);
        showOptions(false, true);
    }
    if (x2Txt) x2Txt->text = "Get " + std::to_string(kVideoReward);
}

// Counted from its start: lid and sound at 0.5 s, burst at 1.2 s, reward picture at 1.4 s, claim
// buttons at 1.8 s.
Routine GiftOpenObj::Opening() {
    co_await wait(0.5f);
    if (GiftBox) GiftBox->setTrigger("GifOpen");
    if (TimerTxt) TimerTxt->setActive(false);
    if (GifOpen) GifOpen->play();
    co_await wait(0.7f);
    burst();
    co_await wait(0.2f);
    growGift();
    co_await wait(0.4f);
    showOptions(true, false);
}

void GiftOpenObj::ClaimBefore() {
    showOptions(false, false);
    if (TimerTxt) TimerTxt->setActive(false);
    if (GiftBox) GiftBox->setTrigger("GifOpen");
    if (_TimerControl1) _TimerControl1->ResetTimer();
    startRoutine(Opening());
}

void GiftOpenObj::CollectClick() {
    world().log().debug("GameData Coins " + std::to_string(GameData::Coins()));
    take(kReward);
}

void GiftOpenObj::Claim2X() { take(kVideoReward); }

void GiftOpenObj::take(int amount) {
    stopAnswering(AfterTime_Items.get());
    if (!claim(amount, 1.5f)) return;
    showOptions(false, false);
    startRoutine(Closing());
}

Routine GiftOpenObj::Closing() {
    if (GiftBtn) GiftBtn->setActive(false);
    GameData::Store().deleteKey("GiftTimer");
    // The wait outlasts the 1.5 s after which the claimed reward is added, so the panel is still
    // active when the balance changes.
    co_await wait(5.0f);
    object().setActive(false);
}
