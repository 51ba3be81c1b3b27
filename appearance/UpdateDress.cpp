/*
 * Hands piece changes to the redress copy first, when one is wired, and then applies them to the
 * bride through the shared base. The two theme-wide updates run the other way round, bride first
 * and copy second. A Chinese or Indian level is dressed as soon as the component starts, while
 * AutoDress and loadPrevious set a whole outfit later. The outfit memory is static, so it outlives
 * the component.
 */
#include "appearance/UpdateDress.h"

#include "appearance/UpdateReDress.h"
#include "engine/Object.h"
#include "engine/StaticReset.h"
#include "flow/GameManager.h"
#include "flow/RunRoles.h"

using namespace engine;

// The base is a template on the applier class, so its statics exist once per class and each class
// registers its own reset.
static const StaticReset resetOutfitStatics(&UpdateDress::ResetStatics);

void UpdateDress::reflect(Reflector& r) {
    reflectPieces(r);
    r.field("BlendShapedObjs", BlendShapedObjs);
    r.field("chineseHair", chineseHair);
    r.field("_UpdateReDress", _UpdateReDress);
    r.field("FatCurve", FatCurve);
}

void UpdateDress::start() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    if (gm->SelectedTheme == GameManager::GameTheme::Chinese) ChineseUpdate();
    if (gm->SelectedTheme == GameManager::GameTheme::Indian) IndianUpdate();
}

void UpdateDress::Update_Dress(int index, Material* mat, float Score) {
    if (_UpdateReDress) _UpdateReDress->Update_Dress(index, mat, Score);
    // The qualified name calls the base version directly; a plain call would come back to this
    // override and recurse without end.
    OutfitApplier::Update_Dress(index, mat, Score);
}

void UpdateDress::Update_ChineseDress(int index, Material* mat, float Score) {
    if (_UpdateReDress) _UpdateReDress->Update_ChineseDress(index, nullptr, Score);
    OutfitApplier::Update_ChineseDress(index, mat, Score);
}

void UpdateDress::Update_IndianDress(Material* mat, float Score) {
    if (_UpdateReDress) _UpdateReDress->Update_IndianDress(mat, Score);
    OutfitApplier::Update_IndianDress(mat, Score);
}

void UpdateDress::Update_Hairs(int index, float Score, Material* mat) {
    if (_UpdateReDress) _UpdateReDress->Update_Hairs(index, Score, mat);
    OutfitApplier::Update_Hairs(index, Score, mat);
}

void UpdateDress::Update_Shoes(int index, float Score, Material* mat, bool CanSpawnParticles) {
    if (_UpdateReDress) _UpdateReDress->Update_Shoes(index, Score, mat, true);
    OutfitApplier::Update_Shoes(index, Score, mat, CanSpawnParticles);
}

void UpdateDress::Update_bouquet(int index, float Score) {
    if (_UpdateReDress) _UpdateReDress->Update_bouquet(index, Score);
    OutfitApplier::Update_bouquet(index, Score);
}

void UpdateDress::Update_ChineseCrown(int index, float Score) {
    if (_UpdateReDress) _UpdateReDress->Update_ChineseCrown(index, Score);
    OutfitApplier::Update_ChineseCrown(index, Score);
}

void UpdateDress::Update_BodyColor(int index, Material* mat) {
    if (_UpdateReDress) _UpdateReDress->Update_BodyColor(index, mat);
    OutfitApplier::Update_BodyColor(index, mat);
}

void UpdateDress::ChineseUpdate() {
    OutfitApplier::ChineseUpdate();
    if (_UpdateReDress) _UpdateReDress->ChineseUpdate();
}

void UpdateDress::IndianUpdate() {
    OutfitApplier::IndianUpdate();
    if (_UpdateReDress) _UpdateReDress->IndianUpdate();
}

void UpdateDress::AutoDress() {
    if (GameManager* gm = GameManager::instane.get())
        for (auto& stink : gm->stinksObj)
            if (stink) stink->setActive(false);
    // Goes through the override above, so the copy gets skin 0 as well.
    Update_BodyColor(0, nullptr);
    // The bride passes true on every level, the redress copy only on one judged on weight.
    dressAtRandom(true);
    if (BrideRole* p = runner()) p->flipPlayer(25);
}

// The copy uses this result to choose its crown; the bride's own crown update does nothing, so it
// is dropped.
void UpdateDress::loadPrevious() { restorePrevious(); }
