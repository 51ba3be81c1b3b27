/*
 * Runs a panel where stored keys are spent on chests holding random prizes. Enabling it rolls
 * prices and starts the pulse; ChestClick then spends a key, adds the prize to the running total
 * and, on the last key, starts PayOut. PayOut credits the coins and leads either to another set of
 * keys through Claim_RewardSuccess or, on the third time, to an automatic close. Both ways of
 * closing end in hidePanel, which runs the callback left by openThen.
 */
#include "meta/ChestBoxController.h"

#include <algorithm>
#include <string>

#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "meta/CoinsGenerator.h"
#include "meta/GifSound.h"
#include "shared/GameData.h"

using namespace engine;

namespace {
// The key count lives in the store rather than in the panel, and the level-complete panel reads
// the same entry to decide whether to open this one.
int keys() { return GameData::Store().getInt("KeyVal", 0); }
void setKeys(int n) { GameData::Store().setInt("KeyVal", n); }
}  // namespace

void ChestBoxController::reflect(Reflector& r) {
    r.field("DiamondPrice", DiamondPrice);
    r.field("PriceTxt", PriceTxt);
    r.field("DressSp", DressSp);
    r.field("_DressSp", _DressSp);
    r.field("AllBoxes", AllBoxes);
    r.field("AllKeys", AllKeys);
    r.field("TotalDIamonds", TotalDIamonds);
    r.field("TotalDiamondText", TotalDiamondText);
    r.field("DiamondTxt", DiamondTxt);
    r.field("KeyTxt", KeyTxt);
    r.field("KeyTxt2", KeyTxt2);
    r.field("ClaimBtn", ClaimBtn);
    r.field("CoinGen", CoinGen);
    r.field("CloseBtn", CloseBtn);
    r.field("_GifSound", _GifSound);
    r.field("BoxesAnim", BoxesAnim);
    r.field("counter", counter);
    r.field("PopToClose", PopToClose);
    r.operation("ChestClick", this, &ChestBoxController::ChestClick);
    r.operation("Claim_RewardSuccess", this, &ChestBoxController::Claim_RewardSuccess);
    r.operation("CloseClick", this, &ChestBoxController::CloseClick);
    // The label count is checked only while fields are being read in; surplus labels are reported,
    // not removed.
    if (r.currentMode() != Reflector::Mode::Read) return;
    if (PriceTxt.size() > kChests)
        r.context().fieldError("PriceTxt", "holds " + std::to_string(PriceTxt.size()) + " labels; the panel fills " +
                                               std::to_string(kChests) + " and leaves the rest as they are");
}

bool ChestBoxController::opened(int i) const {
    return i >= 0 && static_cast<size_t>(i) < openedChests.size() && openedChests[i];
}

void ChestBoxController::onEnable() {
    counter = 0;
    // The upper bound of range is exclusive, so the size itself is a valid limit for an index.
    if (_DressSp && !DressSp.empty())
        _DressSp->sprite = DressSp[world().random().range(0, static_cast<int>(DressSp.size()))];
    // Resizing keeps the flags already set: a chest opened earlier stays opened when the panel is
    // shown again, although the prices are rolled anew.
    openedChests.resize(AllBoxes.size(), false);
    // Only chests still closed pulse; a panel shown again lists each of them once.
    BoxesAnim.clear();
    for (size_t i = 0; i < AllBoxes.size(); ++i)
        if (AllBoxes[i] && !openedChests[i]) BoxesAnim.push_back(AllBoxes[i]);
    DiamondPrice.clear();
    for (int j = 0; j < kChests; ++j) DiamondPrice.push_back(world().random().range(5, 30));
    for (size_t j = 0; j < PriceTxt.size() && j < DiamondPrice.size(); ++j)
        if (PriceTxt[j]) PriceTxt[j]->text = "+" + std::to_string(DiamondPrice[j]);
    // Closing leaves the panel at 0.95 of its size, so showing it again gives a small growth back
    // to full.
    doScale(transform(), 1.0f, 0.2f);
    if (DiamondTxt) DiamondTxt->text = std::to_string(GameData::Coins());
    showKeysOnPanel();
    startRoutine(Pulse());
}

// The panel's own count follows every key spent or granted; the one on the run screen changes only
// when the panel closes, as the player sees it then.
void ChestBoxController::showKeysOnPanel() {
    if (KeyTxt2) KeyTxt2->text = std::to_string(keys()) + "/3";
}

void ChestBoxController::start() {
    for (auto& pop : PopToClose)
        if (pop) pop->setActive(false);
}

// Each chest shrinks for 0.4 s and returns for 0.4 s, while the next starts after 0.4 s, so
// neighbours overlap like a wave. Nine closed chests make a round of 1 + 3.6 + 1 = 5.6 s. With
// none left the two waits still keep the endless loop from spinning.
Routine ChestBoxController::Pulse() {
    for (;;) {
        co_await wait(1.0f);
        // By index: a chest opened meanwhile leaves the list under the loop.
        for (size_t k = 0; k < BoxesAnim.size(); ++k) {
            if (Object* chest = BoxesAnim[k].get())
                doScale(chest->transform(), 0.9f, 0.4f).setEase(Ease::InBounce).setLoops(2, LoopType::Yoyo);
            co_await wait(0.4f);
        }
        co_await wait(1.0f);
    }
}

void ChestBoxController::ChestClick(int i) {
    if (keys() <= 0) {
        VibrationOld::Vibrate(25);
        return;
    }
    // These bounds protect the indexing below: onEnable fills kChests prices and sizes
    // openedChests to AllBoxes. They come before the key is spent, so a bad index costs the player
    // nothing.
    if (i < 0 || i >= kChests || static_cast<size_t>(i) >= AllBoxes.size() || !AllBoxes[i]) {
        world().log().error("ChestBoxController on " + object().path() + ": no chest " + std::to_string(i) +
                            " (the panel has " + std::to_string(std::min<size_t>(AllBoxes.size(), kChests)) + ")");
        return;
    }
    // A second click on an opened chest must neither spend a key nor add its prize again.
    if (opened(i)) return;
    Object* chest = AllBoxes[i].get();
    setKeys(keys() - 1);
    showKeysOnPanel();
    openedChests[i] = true;
    std::erase_if(BoxesAnim, [chest](const Ref<Object>& o) { return o.get() == chest; });
    if (auto* anim = chest->getComponentInChildren<Animator>(true)) anim->setBool("Open", true);
    if (auto* button = chest->getComponent<Button>()) button->interactable = false;
    TotalDIamonds += DiamondPrice[i];
    // Puts out one key icon, the first still lit, for the one key spent.
    for (auto& key : AllKeys)
        if (key && key->activeSelf()) {
            key->setActive(false);
            break;
        }
    if (auto* sound = SoundManager::Instance.get()) sound->PlayOnShot_Volume(SoundType::ChestBoxOpen);
    if (_GifSound) _GifSound->GifSoundPlay();
    // With three keys and chests of 7, 12 and 20, the third click brings the total to 39 and
    // starts the pay-out.
    if (keys() == 0) {
        if (TotalDiamondText) TotalDiamondText->text = std::to_string(TotalDIamonds);
        startRoutine(PayOut());
    }
}

Routine ChestBoxController::PayOut() {
    // Credited before the first wait, so closing the panel during the effect does not lose the
    // coins.
    GameData::Coins(GameData::Coins() + TotalDIamonds);
    if (DiamondTxt) DiamondTxt->text = std::to_string(GameData::Coins());
    if (CoinGen) CoinGen->object().setActive(true);
    co_await wait(1.5f);
    counter += 1;
    // The counter restarts when the panel is enabled, so this is the third pay-out of one showing.
    if (counter > 2)
        startRoutine(CloseLater());
    else if (ClaimBtn)
        doScale(ClaimBtn->transform(), 0.8f, 0.3f);
    co_await wait(0.5f);
    if (CloseBtn) CloseBtn->setActive(true);
}

Routine ChestBoxController::CloseLater() {
    co_await wait(3.0f);
    transform().setLocalScale({0.95f, 0.95f, 0.95f});
    if (CloseBtn) CloseBtn->setActive(false);
    hidePanel();
}

void ChestBoxController::Claim_RewardSuccess() {
    // Sets the count to three rather than adding three.
    setKeys(kKeys);
    showKeysOnPanel();
    for (auto& key : AllKeys)
        if (key) key->setActive(true);
    if (ClaimBtn) ClaimBtn->transform().setLocalScale({0, 0, 0});
    // Switched off so that the next pay-out's setActive(true) enables the generator again, which
    // is what starts its flight.
    if (CoinGen) CoinGen->object().setActive(false);
}

void ChestBoxController::CloseClick() {
    transform().setLocalScale({0.95f, 0.95f, 0.95f});
    if (CloseBtn) CloseBtn->setActive(false);
    std::string count = std::to_string(keys()) + "/3";
    if (KeyTxt) KeyTxt->text = count;
    if (KeyTxt2) KeyTxt2->text = count;
    hidePanel();
}

void ChestBoxController::openThen(std::function<void()> then) {
    // Stored before the panel is activated, so the callback is in place however soon it closes; a
    // callback still waiting is replaced.
    afterClose = std::move(then);
    object().setActive(true);
}

void ChestBoxController::hidePanel() {
    object().setActive(false);
    // Taken out of the member before it is called: a second hide finds nothing to run, and the
    // callback may itself call openThen without its new callback being wiped.
    if (auto then = std::exchange(afterClose, nullptr)) then();
}
