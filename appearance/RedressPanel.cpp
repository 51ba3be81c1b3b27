#include "appearance/RedressPanel.h"

#include "appearance/UpdateDress.h"
#include "engine/Object.h"
#include "engine/Services.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "monetization/AdsManager.h"

using namespace engine;

namespace {

constexpr float kPopSeconds = 0.3f;
constexpr float kSecondCopyDelay = 0.1f;
// The decline waits so that the offer is seen before it can be turned down.
constexpr float kNoThanksDelay = 4.0f;

void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

}  // namespace

void RedressPanel::reflect(Reflector& r) {
    r.field("ClaimBtn", ClaimBtn);
    r.field("NoThanksBtn", NoThanksBtn);
    r.field("_UpdateDress", _UpdateDress);
    r.field("_Bride1Dress", _Bride1Dress);
    r.field("_Bride2Dress", _Bride2Dress);
    r.field("CamRedress", CamRedress);
    r.operation("NoThanksClick", this, &RedressPanel::NoThanksClick);
}

// The screen opens once per level: the scene is reloaded for every attempt.
void RedressPanel::start() {
    // Track generation of the next attempt goes easier on a player who needed a second chance.
    GameManager::User_TryAgain = true;
    doScale(transform(), 1.0f, kPopSeconds);
    show(CamRedress, true);
    show(_Bride1Dress, true);
    startRoutine(Opening());
}

Routine RedressPanel::Opening() {
    co_await wait(kSecondCopyDelay);
    show(_Bride2Dress, true);
    co_await wait(kNoThanksDelay);
    show(NoThanksBtn, true);
}

void RedressPanel::NoThanksClick() {
    GameManager* gm = GameManager::instane.get();
    if (gm) {
        show(gm->dressUp_Cam, false);
        // The ending goes on with the confidence she has; the monster ending never offers a redress.
        if (gm->Ending == GameEnding::Wedding && gm->Player) gm->Player->FinishMove2();
        if (gm->Ending == GameEnding::Stairs && gm->ending2) gm->ending2->StairsMove2();
    }
    object().setActive(false);
    if (world().system<Services>().remoteConfig().getString("RedressAd", "false") == "true")
        AdsIntervalManager::ShowInterstitial("Redress_Panel");
}
