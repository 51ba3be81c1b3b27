/*
 * Runs the shop screen on top of the key-value store. A tab tap shows one grid and moves the
 * camera; an item tap reads the look from the pressed control, dresses the dummy and stores the
 * item's number, with the look's index for dresses, shoes and hair. MatName carries the key of the
 * last such item to StoreMat. Unlocks are stored as 1 under the name of a cover or button, and
 * onEnable reads them back to open the items.
 */
#include "appearance/DressShopObj.h"

#include <algorithm>

#include "appearance/OutfitPieces.h"
#include "appearance/UpdateDressShop.h"
#include "device/SoundManager.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Scenes.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "shared/GameData.h"

using namespace engine;
using namespace outfit;

namespace {

constexpr float kTabHeight = 692, kSelectedTabHeight = 714;
constexpr float kCameraMoveSeconds = 0.3f, kFieldOfViewSeconds = 0.25f;

// Looks at the first child alone, so an item's picture must be its first child. With deep set, the
// search goes on below that child when it lacks the component itself.
template <class T>
T* firstChildComponent(Object& o, bool deep) {
    if (o.children().empty()) return nullptr;
    Object& child = *o.children().front();
    if (auto* c = child.getComponent<T>()) return c;
    return deep ? child.getComponentInChildren<T>(true) : nullptr;
}

Selectable* buttonOn(Object* o) { return o ? o->getComponent<Selectable>() : nullptr; }

}  // namespace

void DressShopObj::reflect(Reflector& r) {
    r.field("CameraDressAnim", CameraDressAnim);
    r.field("DummyPlayer", DummyPlayer);
    r.field("mainGrid", mainGrid);
    r.field("bottomGrid", bottomGrid);
    r.field("SpawnPar", SpawnPar);
    r.field("BrideDummy", BrideDummy);
    r.field("CoinSound", CoinSound);
    r.field("AnimNames", AnimNames);
    r.field("MainBtns", MainBtns);
    r.field("AllGrids", AllGrids);
    r.field("SelectedColor", SelectedColor);
    r.field("Cam_Positions", Cam_Positions);
    r.field("OthroSize", OthroSize);
    r.field("LocksChange", LocksChange);
    r.field("LocksDressBoost", LocksDressBoost);
    r.field("MatName", MatName);
    r.field("notClick", notClick);
    r.operation("MainBtn_Click", this, &DressShopObj::MainBtn_Click);
    r.operation("ChangeDress", this, &DressShopObj::ChangeDress);
    r.operation("ChangeShoes", this, &DressShopObj::ChangeShoes);
    r.operation("ChangeHairs", this, &DressShopObj::ChangeHairs);
    r.operation("ChangeBouqet", this, &DressShopObj::ChangeBouqet);
    r.operation("ChangeBodyColor", this, &DressShopObj::ChangeBodyColor);
    r.operation("StoreMat", this, &DressShopObj::StoreMat);
    r.operation("GetReward", this, &DressShopObj::GetReward);
    r.operation("LockClick", this, &DressShopObj::LockClick);
    r.operation("OnGamePlay", this, &DressShopObj::OnGamePlay);
}

void DressShopObj::onEnable() {
    // Must come before MainBtn_Click, which returns at once while the flag is set; a flag left
    // over from a tab move would keep the first tab from opening.
    notClick = false;
    // Until an item is tapped there is no key, and StoreMat refuses to save.
    MatName.clear();
    MainBtn_Click(0);
    KeyValueStore& store = GameData::Store();
    // These entries are the buttons themselves, and their second child is hidden once the item is
    // open.
    for (auto& button : LocksDressBoost) {
        if (!button) continue;
        bool open = store.getInt(button->name, 0) == 1;
        if (Selectable* b = buttonOn(button.get())) b->interactable = open;
        if (open && button->children().size() > 1) button->children()[1]->setActive(false);
    }
    // Here the entries are covers lying on the buttons, so the control to enable sits on the
    // parent.
    for (auto& cover : LocksChange) {
        if (!cover) continue;
        bool open = store.getInt(cover->name, 0) == 1;
        if (Selectable* b = buttonOn(cover->parent())) b->interactable = open;
        if (open) cover->setActive(false);
    }
    if (DummyPlayer) DummyPlayer->Reset();
}

void DressShopObj::onDisable() {
    if (CameraDressAnim) CameraDressAnim->setActive(false);
}

void DressShopObj::MainBtn_Click(int a) {
    // Taps are ignored until TabGuard clears the flag, so two camera moves never overlap.
    if (notClick) return;
    notClick = true;
    // Every tab goes back to its resting look first, then the chosen one is raised, so the former
    // choice needs no record.
    for (auto& tab : MainBtns) {
        if (!tab) continue;
        tab->sizeDelta.y = kTabHeight;
        if (Graphic* label = firstChildComponent<Graphic>(tab->object(), false)) label->color = {1, 1, 1, 0.5f};
        if (Graphic* own = tab->object().getComponent<Graphic>()) own->color = Color::white();
    }
    if (a >= 0 && a < count(MainBtns) && MainBtns[static_cast<size_t>(a)]) {
        RectTransform& tab = *MainBtns[static_cast<size_t>(a)];
        tab.sizeDelta.y = kSelectedTabHeight;
        if (Graphic* label = firstChildComponent<Graphic>(tab.object(), false)) label->color = Color::white();
        if (Graphic* own = tab.object().getComponent<Graphic>()) own->color = SelectedColor;
    }
    // An index outside the list matches no grid and hides them all.
    for (size_t i = 0; i < AllGrids.size(); ++i)
        if (AllGrids[i]) AllGrids[i]->object().setActive(static_cast<int>(i) == a);
    if (CameraDressAnim) {
        Transform& cam = CameraDressAnim->transform();
        if (a >= 0 && a < count(Cam_Positions))
            doLocalMove(cam, Cam_Positions[static_cast<size_t>(a)], kCameraMoveSeconds);
        Camera* lens = CameraDressAnim->getComponent<Camera>();
        // The OthroSize values are applied as fields of view, one for each tab.
        if (lens && a >= 0 && a < count(OthroSize)) {
            Ref<Camera> keep(lens);
            world().system<TweenSystem>().doFloat([keep] { return keep ? keep->fieldOfView : 60.0f; },
                                                  [keep](float v) {
                                                      if (keep) keep->fieldOfView = v;
                                                  },
                                                  OthroSize[static_cast<size_t>(a)], kFieldOfViewSeconds, keep);
        }
    }
    // The guard lasts as long as the camera move, 0.3 s, and the view change takes 0.25 s, so both
    // are due to finish before the next tap counts.
    startRoutine(TabGuard());
}

Routine DressShopObj::TabGuard() {
    co_await wait(kCameraMoveSeconds);
    notClick = false;
}

// Relies on the UI system still having the tapped control selected. With none selected it returns
// null and leaves ClickedObj as it was; the callers pass that null on as the look.
Material* DressShopObj::tappedLook(bool searchDeep) {
    Selectable* pressed = world().system<UISystem>().selected();
    if (!pressed) return nullptr;
    ClickedObj = &pressed->object();
    Renderer* r = firstChildComponent<Renderer>(pressed->object(), searchDeep);
    return r ? r->sharedMaterial() : nullptr;
}

void DressShopObj::react(SoundType sound) {
    // Picks between the first two animation names; with fewer than two no trigger is set.
    if (BrideDummy && AnimNames.size() >= 2)
        BrideDummy->setTrigger(AnimNames[static_cast<size_t>(world().random().range(0, 2))]);
    if (SoundManager* s = SoundManager::Instance.get()) s->PlayOnShot(sound, 1.0f);
}

void DressShopObj::saveLook(const char* key, const std::vector<Ref<Material>>& looks, Material* mat) {
    // Looks are compared by identity, not by content: tapping the second of three looks saves 1. A
    // material that is not in the list saves 0, the first look.
    int k = 0;
    for (size_t i = 0; i < looks.size(); ++i)
        if (looks[i].get() == mat) k = static_cast<int>(i);
    GameData::Store().setInt(key, k);
}

void DressShopObj::ChangeDress(int index) {
    Material* mat = tappedLook(false);
    if (DummyPlayer) {
        DummyPlayer->Update_Dress(index, mat, 0);
        if (index >= 0 && index < count(DummyPlayer->Dress))
            saveLook("DressMat", DummyPlayer->Dress[static_cast<size_t>(index)].cleanMat, mat);
    }
    GameData::Store().setInt("DressNum", index);
    // A following StoreMat call writes under this key, replacing the look index just saved.
    MatName = "DressMat";
    react(SoundType::PickGem);
}

void DressShopObj::ChangeShoes(int index) {
    // The deep search is for shoes, whose renderer may sit below the first child.
    Material* mat = tappedLook(true);
    if (DummyPlayer) {
        DummyPlayer->Update_Shoes(index, 0, mat, true);
        // Shoe numbers start at 1: index 1 is shoes[0]. Index 0, or one past the list, has no
        // looks, so look 0 is stored.
        if (index >= 1 && index <= count(DummyPlayer->shoes))
            saveLook("ShoesMat", DummyPlayer->shoes[static_cast<size_t>(index - 1)].cleanMat, mat);
        else
            GameData::Store().setInt("ShoesMat", 0);
    }
    GameData::Store().setInt("ShoesNum", index);
    MatName = "ShoesMat";
    react(SoundType::OnClick);
}

void DressShopObj::ChangeHairs(int index) {
    Material* mat = tappedLook(false);
    if (DummyPlayer) {
        DummyPlayer->Update_Hairs(index, 0, mat);
        if (index >= 0 && index < count(DummyPlayer->Hairs))
            saveLook("HairsMat", DummyPlayer->Hairs[static_cast<size_t>(index)].cleanMat, mat);
    }
    GameData::Store().setInt("HairsNum", index);
    MatName = "HairsMat";
    react(SoundType::PickGoodObj);
}

void DressShopObj::ChangeBouqet(int index) {
    // Called only to record ClickedObj; the returned look is not used for bouquets.
    tappedLook(false);
    if (DummyPlayer) DummyPlayer->Update_bouquet(index, 0);
    GameData::Store().setInt("BouqeClick", 1);
    GameData::Store().setInt("BouqeNum", index);
    react(SoundType::PickGem);
}

void DressShopObj::ChangeBodyColor(int index) {
    tappedLook(false);
    if (DummyPlayer) DummyPlayer->Update_BodyColor(index, nullptr);
    // No look number is stored here; StoreMat does that under this key.
    MatName = "BodyMat";
    react(SoundType::PickGem);
}

void DressShopObj::StoreMat(int MatNum) {
    if (MatName.empty()) {
        world().log().warning("a look was chosen before any item: nothing to save it for");
        return;
    }
    GameData::Store().setInt(MatName, MatNum);
}

// The key is always the name of the first argument, while the control to enable may sit on another
// object: the parent for a cover, the button itself for a boost item. A null owner still stores
// the unlock.
void DressShopObj::unlock(Object& cover, Object* buttonOwner) {
    GameData::Store().setInt(cover.name, 1);
    if (Selectable* b = buttonOn(buttonOwner)) b->interactable = true;
}

void DressShopObj::GetReward(std::string Lockbtn) {
    // The first cover with the name is opened and the search ends. Another cover of the same name
    // would open at the next onEnable, since it shares the stored key.
    for (auto& cover : LocksChange)
        if (cover && cover->name == Lockbtn) {
            unlock(*cover, cover->parent());
            cover->setActive(false);
            return;
        }
    world().log().error("no lock cover \"" + Lockbtn + "\" in the shop to unlock");
}

void DressShopObj::LockClick(std::string SelecBtn) {
    for (auto& button : LocksDressBoost)
        if (button && button->name == SelecBtn) {
            unlock(*button, button.get());
            if (button->children().size() > 1) button->children()[1]->setActive(false);
            return;
        }
    world().log().error("no dress-boost button \"" + SelecBtn + "\" in the shop to unlock");
}

void DressShopObj::OnGamePlay() { world().system<SceneManager>().loadScene("GamePlay"); }
