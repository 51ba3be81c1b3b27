// The dress shop screen: category tabs with their camera moves, item taps that dress the dummy and
// save the outfit at once, colour looks, unlocks by diamonds, by a reward or by the dress boost,
// and the way back to the run.
#pragma once

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "shared/SharedTypes.h"

class UpdateDressShop;

class DressShopObj : public engine::Component {
public:
    engine::Ref<engine::Object> CameraDressAnim;
    engine::Ref<engine::Object> ClickedObj;
    engine::Ref<UpdateDressShop> DummyPlayer;
    engine::Ref<engine::RectTransform> mainGrid, bottomGrid;
    engine::Ref<engine::Transform> SpawnPar;
    engine::Ref<engine::Animator> BrideDummy;
    engine::Ref<engine::Object> CoinSound;
    std::vector<std::string> AnimNames;
    std::vector<engine::Ref<engine::RectTransform>> MainBtns;
    std::vector<engine::Ref<engine::RectTransform>> AllGrids;
    engine::Color SelectedColor{1, 0.5f, 0.7f, 1};
    std::vector<engine::Vec3> Cam_Positions;
    std::vector<float> OthroSize;
    bool notClick = false;
    std::vector<engine::Ref<engine::Object>> LocksChange;
    std::vector<engine::Ref<engine::Object>> LocksDressBoost;
    std::string MatName;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onDisable() override;

    void MainBtn_Click(int a);
    void ChangeDress(int index);
    void ChangeShoes(int index);
    void ChangeHairs(int index);
    void ChangeBouqet(int index);
    void ChangeBodyColor(int index);
    void StoreMat(int MatNum);
    // The reward paths, named by the unlock key (the name of the lock cover, or of the boost button).
    void GetReward(std::string Lockbtn);
    void LockClick(std::string SelecBtn);
    void OnGamePlay();

private:
    engine::Routine TabGuard();
    // The item control pressed for this tap and the material its first child shows.
    engine::Material* tappedLook(bool searchDeep);
    void react(SoundType sound);
    // Saves which look of its item the tapped material is, so a look kept from another item is
    // never carried over.
    void saveLook(const char* key, const std::vector<engine::Ref<engine::Material>>& looks, engine::Material* mat);
    static void unlock(engine::Object& cover, engine::Object* buttonOwner);
};
