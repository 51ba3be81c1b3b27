/*
 * update swings value between -1 and 1, turns it into a needle position and that into multiply,
 * and rewrites the labels when interpolater reports a change. dir is the switch the methods share:
 * at 0 update returns at once, so multiply keeps the zone the needle stopped in. OnPressWatchVideo
 * freezes it that way, and Rewarded then pays that frozen multiple and ends the offer through
 * Settle.
 */
#include "meta/MultiRewardOnVideo.h"

#include <cmath>
#include <string>

#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/CompletePanel.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

void show(const Ref<Object>& o, bool value) {
    if (o) o->setActive(value);
}

}  // namespace

void MultiRewardOnVideo::reflect(Reflector& r) {
    r.field("barGO", barGO);
    r.field("Indicator", Indicator);
    r.field("value", value);
    r.field("dir", dir);
    r.field("speed", speed);
    r.field("Distance", Distance);
    r.field("Behavior", Behavior);
    r.field("MaxDis", MaxDis);
    r.field("multiply", multiply);
    r.field("AmountTxt", AmountTxt);
    r.field("AmountTxt2", AmountTxt2);
    r.field("ContinueBtn", ContinueBtn);
    r.field("doubbleBtn", doubbleBtn);
    r.field("CoinGen", CoinGen);
    r.field("shouldUpdate", shouldUpdate);
    r.operation("OnPressWatchVideo", this, &MultiRewardOnVideo::OnPressWatchVideo);
    r.operation("Rewarded", this, &MultiRewardOnVideo::Rewarded);
}

// With maxDis 300, a distance from the centre below 100 gives 5, from 100 to below 200 gives 3,
// and 200 or more gives 1. The sign of x does not matter.
int MultiRewardOnVideo::ZoneMultiplier(float x, float maxDis) {
    float a = std::fabs(x);
    if (a < maxDis / 3) return 5;
    if (a < 2 * maxDis / 3) return 3;
    return 1;
}

// With the default linear curve and a Distance of 300, a value of 0.5 puts the needle at 150, in
// the triple zone.
float MultiRewardOnVideo::NeedleX() const { return Behavior.evaluate(value) * Distance; }

void MultiRewardOnVideo::start() {
    value = -1;
    dir = 1;
    show(doubbleBtn, true);
    show(ContinueBtn, false);
    float price = static_cast<float>(CompletePanel::PriceAmount);
    interpolater = ValueInterpolater(price, price);
    // The labels change only when the amount does; until then they show the amount at the start.
    showAmount(CompletePanel::PriceAmount);
}

void MultiRewardOnVideo::showAmount(int amount) {
    std::string label = "+" + std::to_string(amount);
    if (AmountTxt) AmountTxt->text = label;
    if (AmountTxt2) AmountTxt2->text = label;
}

void MultiRewardOnVideo::update() {
    if (dir == 0) return;
    // The direction is chosen before the step, so value may pass an end by one step; the next
    // frame turns it back.
    if (value <= -1)
        dir = 1;
    else if (value >= 1)
        dir = -1;
    value += world().time().deltaTime() * dir * speed;

    float x = NeedleX();
    if (Transform* needle = Indicator.get()) {
        if (auto* rt = needle->object().getComponent<RectTransform>()) {
            rt->anchoredPosition.x = x;
        } else {
            // Without a RectTransform the needle moves in local space, and only its x changes.
            Vec3 p = needle->localPosition();
            needle->setLocalPosition({x, p.y, p.z});
        }
    }
    multiply = ZoneMultiplier(x, MaxDis);

    int amount = multiply * CompletePanel::PriceAmount;
    bool moved = false;
    interpolater.Execute(static_cast<float>(amount), moved);
    if (moved) showAmount(amount);
}

void MultiRewardOnVideo::OnPressWatchVideo() { dir = 0; }

void MultiRewardOnVideo::Rewarded() {
    // Stops the needle even if OnPressWatchVideo did not run first, so update cannot change
    // multiply after the payment.
    dir = 0;
    CompletePanel* panel = object().getComponentInParent<CompletePanel>();
    // One level pays once.
    if (panel && !panel->claimPayout()) return;
    // A price of 50 stopped in the triple zone pays 150 and shows "+150".
    int amount = multiply * CompletePanel::PriceAmount;
    if (panel && panel->PriceTxt) panel->PriceTxt->text = "+" + std::to_string(amount);
    GameData::Coins(GameData::Added(GameData::Coins(), amount));
    show(CoinGen, true);
    // The paid amount shows once, at the top, and Continue is the only way on: the decline
    // button would offer the smaller amount beside it.
    if (panel) show(panel->NoThanksBtn, false);
    Settle();
}

void MultiRewardOnVideo::Settle() {
    dir = 0;
    show(ContinueBtn, true);
    show(doubbleBtn, false);
    show(barGO, false);
    if (AmountTxt2) AmountTxt2->object().setActive(false);
    if (Indicator) Indicator->object().setActive(false);
}
