/*
 * Sells upgrades from a list whose levels live in the key-value store. A click passes through
 * Upgrading::BuyBtn to the entry, which asks for a rewarded ad; the reward then finds the entry
 * again by panel and index and raises its level. Both ways of paying end in Upgrade, which stores
 * the level before it redraws the list.
 */
#include "meta/Upgrading.h"

#include "engine/Animator.h"
#include "engine/StaticReset.h"
#include "monetization/AdsManager.h"
#include "shared/GameData.h"

using namespace engine;

int Upgrading::gradeId = 0;
static const StaticReset resetGradeId([] { Upgrading::gradeId = 0; });

int UpgradeThing::currentLvl() const { return GameData::Store().getInt(key(), 1); }

// The product is taken in long long, so it cannot overflow int before Added receives it. Level 1
// costs 30 and level 4 costs 120.
int UpgradeThing::UpgradeForCoins() const { return GameData::Added(0, static_cast<long long>(currentLvl()) * 30); }

void UpgradeThing::reflect(Reflector& r) {
    r.field("Name", Name);
    r.field("lvl", lvl);
    r.field("Coins", Coins);
    r.field("VideoBtn", VideoBtn);
    r.field("coinsBtn", coinsBtn);
    r.field("btn", btn);
    r.field("_Particles", _Particles);
    r.field("obj", obj);
}

void UpgradeThing::BuyBtn(Upgrading* _obj) {
    obj = _obj;
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) return;
    // The reward may come after the list is gone: it finds its entry again through the panel.
    Ref<Upgrading> panel = _obj;
    // Copied now, because gradeId is shared by all panels and another click may change it before
    // the reward arrives.
    int index = Upgrading::gradeId;
    ads->ShowRewarded(
        [panel, index] {
            if (panel && index < static_cast<int>(panel->UpgradeButtons.size()))
                panel->UpgradeButtons[static_cast<size_t>(index)].BuyWithVideo();
        },
        "Gameplay : Upgradings : " + std::to_string(index));
}

void UpgradeThing::UpdateUI() {
    if (coinsBtn) coinsBtn->setActive(false);
    if (VideoBtn) VideoBtn->setActive(true);
    if (lvl) lvl->text = "Lvl." + std::to_string(currentLvl());
    if (Coins) Coins->text = std::to_string(UpgradeForCoins());
}

bool UpgradeThing::BuyWithCoins() {
    // Read once, before Upgrade raises the level and with it the price.
    int price = UpgradeForCoins();
    if (GameData::Coins() < price) return false;
    GameData::Coins(GameData::Coins() - price);
    Upgrade();
    return true;
}

void UpgradeThing::BuyWithVideo() { Upgrade(); }

void UpgradeThing::Upgrade() {
    // Stored first, since UpdateUI and Refresh read the level back from the store.
    GameData::Store().setInt(key(), GameData::Added(currentLvl(), 1));
    UpdateUI();
    if (obj) obj->Refresh();
    if (btn)
        if (auto* anim = btn->getComponent<Animator>()) anim->play("lvlup");
    if (_Particles) _Particles->play();
}

void Upgrading::reflect(Reflector& r) {
    r.field("UpgradeButtons", UpgradeButtons);
    r.field("rewardEvent", rewardEvent);
    r.operation("BuyBtn", this, &Upgrading::BuyBtn);
    r.operation("Refresh", this, &Upgrading::Refresh);
}

void Upgrading::onEnable() { Refresh(); }

void Upgrading::Refresh() {
    for (auto& entry : UpgradeButtons) entry.UpdateUI();
}

void Upgrading::BuyBtn(int Index) {
    // An index outside the list is ignored before gradeId changes, so the entry's callback
    // captures a valid one.
    if (Index < 0 || Index >= static_cast<int>(UpgradeButtons.size())) return;
    gradeId = Index;
    UpgradeButtons[static_cast<size_t>(Index)].BuyBtn(this);
}
