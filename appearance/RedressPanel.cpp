/*
 * Runs the redress offer: it brings up the camera and the two bride copies in steps, shows the
 * decline button last, and lets the level's ending go on once the offer is declined. The answered
 * flag lets one answer through, so the ending is not resumed twice from here. UpdateDresses puts
 * the given outfit on the bride through her applier, with a different set of pieces for each
 * theme.
 */
#include "appearance/RedressPanel.h"

#include "appearance/UpdateDress.h"
#include "engine/Object.h"
#include "engine/Services.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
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

// The waits add up: the second copy appears after 0.1 seconds and the decline button at about 4.1.
Routine RedressPanel::Opening() {
    co_await wait(kSecondCopyDelay);
    show(_Bride2Dress, true);
    co_await wait(kNoThanksDelay);
    show(NoThanksBtn, true);
}

// Nothing here sets the flag back, so the first caller gets true and later ones false.
bool RedressPanel::TakeAnswer() {
    if (answered) return false;
    answered = true;
    return true;
}

void RedressPanel::GoOnWithEnding() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    show(gm->dressUp_Cam, false);
    // The monster ending never offers a redress.
    if (gm->Ending == GameEnding::Wedding && gm->Player) gm->Player->FinishMove2();
    if (gm->Ending == GameEnding::Stairs && gm->ending2) gm->ending2->StairsMove2();
}

void RedressPanel::onDisable() {
    show(CamRedress, false);
    show(_Bride1Dress, false);
    show(_Bride2Dress, false);
}

// The answer is taken before anything else, so a second tap cannot move the ending on again. The
// ad comes after the ending has resumed and the panel is closed, and only if the remote value is
// exactly "true"; a missing value counts as "false".
void RedressPanel::NoThanksClick() {
    if (!TakeAnswer()) {
        world().log().warning("redress declined after the offer was answered: ignored");
        return;
    }
    GoOnWithEnding();
    object().setActive(false);
    if (world().system<Services>().remoteConfig().getString("RedressAd", "false") == "true")
        AdsIntervalManager::ShowInterstitial("Redress_Panel");
}

// The meaning of dressRand depends on the theme: 2 picks look 2 of the one Indian dress, but entry
// 2 of the Chinese or Default dresses. The scores are zero or positive, so the shared applier code
// adds no smell to the new outfit.
void RedressPanel::UpdateDresses(int shoesRand, int HairsRand, int dressRand, int bouqeRand, int crownRand) {
    UpdateDress* bride = _UpdateDress.get();
    if (!bride) {
        world().log().error("the redress claim has no bride applier (_UpdateDress) to dress");
        return;
    }
    if (GameManager* gm = GameManager::instane.get())
        for (auto& stink : gm->stinksObj)
            if (stink) stink->setActive(false);
    // Null for a number outside either list, which the shared applier code takes as keeping the
    // look the piece has.
    auto look = [](const std::vector<UpdateDress::MakeOver>& list, int i, int k) -> Material* {
        if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
        const auto& mats = list[static_cast<size_t>(i)].cleanMat;
        return k >= 0 && k < static_cast<int>(mats.size()) ? mats[static_cast<size_t>(k)].get() : nullptr;
    };
    if (Splash::ThemeName == "Chinese") {
        bride->Update_ChineseDress(dressRand, look(bride->ChineseDress, 0, 0), 0);
        // The hair is switched by hand because the shared Update_Hairs would put an ordinary style
        // in place of the Chinese hair. The return below keeps this branch from reaching that
        // call.
        for (auto& h : bride->Hairs)
            if (h.Object) h.Object->setActive(false);
        if (bride->chineseHair) bride->chineseHair->setActive(true);
        bride->Update_ChineseCrown(crownRand, 0);
        // The positive scores make these two play the good-pick sound.
        bride->Update_Shoes(shoesRand, 0.5f, UpdateDress::shoesMat.get(), true);
        bride->Update_bouquet(bouqeRand, 1);
        return;
    }
    if (Splash::ThemeName == "Indian") {
        bride->Update_IndianDress(look(bride->Dress, UpdateDress::kIndianDress, dressRand), 0);
        bride->Update_Shoes(shoesRand, 0.5f, UpdateDress::shoesMat.get(), true);
        bride->Update_bouquet(bouqeRand, 1);
    } else {
        bride->Update_Dress(dressRand, look(bride->Dress, dressRand, 0), 0);
        bride->Update_Shoes(shoesRand, 0, UpdateDress::shoesMat.get(), true);
        bride->Update_bouquet(bouqeRand, 0);
    }
    // The remembered hair material wins over the new style's first look, so the hair can change
    // shape and keep its colour.
    Material* hair = UpdateDress::hairsMat ? UpdateDress::hairsMat.get() : look(bride->Hairs, HairsRand, 0);
    bride->Update_Hairs(HairsRand, 0, hair);
    bride->Update_Crown(crownRand);
}
