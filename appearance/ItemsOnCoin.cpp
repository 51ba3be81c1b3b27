/*
 * Sells one locked item: a tap takes the price, stores the unlock, enables the parent's button and
 * hides this object.
 */
#include "appearance/ItemsOnCoin.h"

#include <string>

#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Object.h"
#include "monetization/MobileToast.h"
#include "shared/GameData.h"

using namespace engine;

void ItemsOnCoin::reflect(Reflector& r) {
    r.field("CoinNum", CoinNum);
    r.field("CoinText", CoinText);
    r.operation("OnGemsClick", this, &ItemsOnCoin::OnGemsClick);
}

void ItemsOnCoin::start() {
    if (CoinText) CoinText->text = std::to_string(CoinNum);
}

void ItemsOnCoin::OnGemsClick() {
    // A balance equal to the price is enough: 50 coins buy an item costing 50 and leave 0.
    if (GameData::Coins() < CoinNum) {
        VibrationOld::Vibrate(40);
        MobileToast::Show("Not Enough Coins!", false);
        return;
    }
    GameData::Coins(GameData::Coins() - CoinNum);
    // DressShopObj::onEnable looks for this 1 under its covers' names.
    GameData::Store().setInt(object().name, 1);
    if (Object* owner = object().parent())
        if (auto* button = owner->getComponent<Selectable>()) button->interactable = true;
    object().setActive(false);
    if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::CoinGen, 1.0f);
}
