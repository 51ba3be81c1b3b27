/*
 * Pays a gift that grows with the number of gifts claimed. Enabling the panel works out the
 * amount, fills the labels and starts the opening sequence, which brings up the buttons last. Both
 * buttons lead to take, which claims the amount, counts the visit, restarts the day timer and
 * closes the panel after a delay.
 */
#include "meta/WelcomeBack.h"

#include <string>

#include "engine/Object.h"
#include "engine/Tween.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "meta/DayControler.h"
#include "shared/GameData.h"

using namespace engine;

void WelcomeBack::reflect(Reflector& r) {
    GiftReveal::reflect(r);
    r.field("GemCount", GemCount);
    r.field("GemTxt", GemTxt);
    r.field("x2Txt", x2Txt);
    r.field("CollectTxt", CollectTxt);
    r.field("_DayControler", _DayControler);
    r.field("AllBtns", AllBtns);
    r.field("Dis_PopUps", Dis_PopUps);
    r.operation("CollectClick", this, &WelcomeBack::CollectClick);
    r.operation("Claim2X", this, &WelcomeBack::Claim2X);
}

void WelcomeBack::onEnable() {
    KeyValueStore& store = GameData::Store();
    if (!store.hasKey("WelcomeCounter")) store.setInt("WelcomeCounter", 1);
    resetClaim();
    if (AllBtns) {
        // Kept hidden until Opening has shown the gift, about 2.2 seconds later (1.0 + 0.7 + 0.2 +
        // 0.32).
        AllBtns->setActive(false);
        for (Button* b : AllBtns->getComponentsInChildren<Button>(true)) b->interactable = true;
    }
    // Worked out afresh at each enabling, which also undoes an earlier doubling. A counter of 3
    // gives 150, and the video offers 300.
    GemCount = store.getInt("WelcomeCounter", 1) * kPerVisit;
    if (GemTxt) GemTxt->text = std::to_string(GemCount);
    if (x2Txt) x2Txt->text = "Get " + std::to_string(2 * GemCount);
    if (CollectTxt) CollectTxt->text = "Collect " + std::to_string(GemCount);
    startRoutine(Opening());
}

void WelcomeBack::start() {
    if (GameManager* gm = GameManager::instane.get())
        if (gm->BBannerPop) gm->BBannerPop->setActive(false);
    doScale(transform(), 1.0f, 0.2f);
}

Routine WelcomeBack::Opening() {
    co_await wait(1.0f);
    openBox();
    co_await wait(0.7f);
    burst();
    for (auto& pop : Dis_PopUps)
        if (pop) pop->setActive(false);
    co_await wait(0.2f);
    growGift();
    co_await wait(0.32f);
    if (AllBtns) AllBtns->setActive(true);
}

void WelcomeBack::CollectClick() { take(GemCount, 2.0f); }

void WelcomeBack::Claim2X() {
    // The doubled amount is what the panel then pays; a second click pays nothing more.
    if (hasClaimed()) return;
    // The field itself is doubled, so the claim check above must come first or a repeated call
    // would double it again.
    GemCount *= 2;
    take(GemCount, 5.0f);
}

void WelcomeBack::take(int amount, float closeAfter) {
    stopAnswering(AllBtns.get());
    // A refused claim ends here, before the visit is counted or the day timer restarted.
    if (!claim(amount, 1.0f)) return;
    KeyValueStore& store = GameData::Store();
    // Raises the next gift by kPerVisit: after a gift of 50 the next is 100.
    store.setInt("WelcomeCounter", store.getInt("WelcomeCounter", 1) + 1);
    if (AllBtns) AllBtns->setActive(false);
    Splash::FromSplash2 = false;
    if (_DayControler) _DayControler->ResetTimer();
    startRoutine(CloseAfter(closeAfter));
}

Routine WelcomeBack::CloseAfter(float seconds) {
    co_await wait(seconds);
    object().setActive(false);
}
