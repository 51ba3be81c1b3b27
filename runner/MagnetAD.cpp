/*
 * Routes a press either straight to the reward or through a rewarded video first, depending on the
 * stored "FreeMagnert" value. The reward itself is passed on to the player's MagnetDetect, along
 * with this button's object.
 */
#include "runner/MagnetAD.h"

#include "flow/GameManager.h"
#include "monetization/RewardVideoAdCaller_CB.h"
#include "runner/MagnetController.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"

using namespace engine;

void MagnetAD::reflect(Reflector& r) {
    r.field("AdObj", AdObj);
    r.operation("OnMagnetClick", this, &MagnetAD::OnMagnetClick);
    r.operation("RewardOnSuccess", this, &MagnetAD::RewardOnSuccess);
}

void MagnetAD::onEnable() {
    if (AdObj && GameData::Store().getInt("FreeMagnert", 0) == 0) AdObj->setActive(false);
}

void MagnetAD::update() {
    // The button leaves the screen while a magnet works; nothing here switches it back on.
    if (MagnetController::MagnetInWorking) object().setActive(false);
}

void MagnetAD::OnMagnetClick() {
    if (GameData::Store().getInt("FreeMagnert", 0) == 0) {
        RewardOnSuccess();
        return;
    }
    if (auto* caller = object().getComponent<RewardVideoAdCaller_CB>()) caller->CallRewardedVideo();
}

void MagnetAD::RewardOnSuccess() {
    if (PlayerMovement* player = PlayerMovement::of(GameManager::instane.get())) player->MagnetDetect(false, &object());
}
