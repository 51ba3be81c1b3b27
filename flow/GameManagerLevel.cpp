// How the game manager puts a level in place: the theme and its carpet, the level chosen for the
// theme, its track, squad, pet and ending scenery, the bride at the start, the start panels, the
// level's colours and the difficulty read for it.
#include <algorithm>
#include <string>

#include "device/FixedTouchField.h"
#include "device/SoundManager.h"
#include "engine/Content.h"
#include "engine/Resources.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "monetization/AdsManager.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

// An unset reference is skipped, so a scene that leaves a panel unassigned still goes through the
// whole preparation.
void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

}  // namespace

// Sets SelectedTheme, on which the level choice, the level list, the level index and the music all
// depend, so it has to run before ChooseLevel and ResetAll. A special theme due to be played
// overwrites Splash::ThemeName first and so wins over the name that was there.
void GameManager::ApplyTheme() {
    if (GameData::CanPlaySpecialTheme() == 1) Splash::ThemeName = GameData::SpecialThemeToPlay();
    SimpleSelfie = false;
    auto paint = [this](const Color& sides, const Color& strip) {
        for (auto& m : sidesCarpets)
            if (m) m->color = sides;
        if (InnerRampMat) InnerRampMat->color = strip;
    };
    // The carpet, its sides and its middle strip are shared materials: each theme puts its own pattern
    // and colours on them, or the last theme played would stay.
    if (Splash::ThemeName == "Chinese") {
        if (CarpetMat) CarpetMat->mainTexture = ChineseTexture;
        paint(ChineseCarpet_Color, ChineseStrip_Color);
        SelectedTheme = GameTheme::Chinese;
    } else if (Splash::ThemeName == "Indian") {
        if (CarpetMat) CarpetMat->mainTexture = IndianTexture;
        paint(IndianCarpet_Color, IndianStrip_Color);
        SelectedTheme = GameTheme::Indian;
    } else {
        // Any name other than the two matched exactly above ends here, an empty one included.
        if (CarpetMat) CarpetMat->mainTexture = DefaultTexture;
        paint(DefaultCarpet_Color, DefaultStrip_Color);
        SelectedTheme = GameTheme::Default;
    }
}

// Settles the level number that ThemeLevelIndex later reads. While the visible id is still inside
// the theme's list the stored number is left alone; once it reaches the list's size, a number is
// drawn at random from the list instead.
void GameManager::ChooseLevel() {
    // LevelID counts from 1 and the stored numbers from 0, so LevelID 1 selects index 0. Only the
    // default theme's numbers are written, and a LevelID beyond the list still falls under the
    // random draw below.
    if (CanTest) {
        GameData::LevelNo(LevelID - 1);
        GameData::VisibleLevelId(LevelID - 1);
    }
    auto& rng = world().random();
    switch (SelectedTheme) {
        case GameTheme::Indian: {
            int n = static_cast<int>(Indian_Levels.size());
            // The check on n keeps an empty list from being drawn from; the number then stays as
            // stored and currentLevelRoot returns null for it.
            if (n > 0 && GameData::IndianVisibleLevelId() >= n) GameData::IndianLevelNo(rng.range(0, n));
            break;
        }
        case GameTheme::Chinese: {
            int n = static_cast<int>(Chinese_Levels.size());
            if (n > 0 && GameData::ChineseVisibleLevelId() >= n) GameData::ChineseLevelNo(rng.range(0, n));
            break;
        }
        case GameTheme::Default: {
            int n = static_cast<int>(Scenerio1_Levels.size());
            // The first three levels teach the game and are never replayed.
            if (n > 0 && GameData::VisibleLevelId() >= n) GameData::LevelNo(rng.range(std::min(3, n - 1), n));
            break;
        }
    }
}

// Hands out the member list itself, not a copy, so the reference must not be kept across a change
// of SelectedTheme or of the lists.
const std::vector<Ref<Object>>& GameManager::ThemeLevels() const {
    switch (SelectedTheme) {
        case GameTheme::Indian:
            return Indian_Levels;
        case GameTheme::Chinese:
            return Chinese_Levels;
        default:
            return Scenerio1_Levels;
    }
}

// Each theme stores its own level number, so progress in one does not move the others. The number
// is not checked against the list here; currentLevelRoot does that.
int GameManager::ThemeLevelIndex() const {
    switch (SelectedTheme) {
        case GameTheme::Indian:
            return GameData::IndianLevelNo();
        case GameTheme::Chinese:
            return GameData::ChineseLevelNo();
        default:
            return GameData::LevelNo();
    }
}

Object* GameManager::currentLevelRoot() const {
    const auto& levels = ThemeLevels();
    int i = ThemeLevelIndex();
    if (i < 0 || i >= static_cast<int>(levels.size())) return nullptr;
    return levels[static_cast<size_t>(i)].get();
}

// Null when the level number is outside the list or the level's root has no LevelProperties, so
// callers have to test the result.
LevelProperties* GameManager::_LevelProperties() const {
    Object* root = currentLevelRoot();
    return root ? root->getComponent<LevelProperties>() : nullptr;
}

// Prepares the level; the runner stands still until the first touch.
void GameManager::ResetAll() {
    // The order matters. activateLevel reads the level's type, squad flag and ending, which the
    // later steps branch on. The scenery must exist before resetRunner resets the stairs,
    // showStartPanels hides the orbiting camera and FixEnding places the groom. The bride must be
    // back at the start before measureTrack, and the score must be set before settleStart turns it
    // into confidence.
    activateLevel();
    spawnSquad();
    spawnEndingScenery();
    followWithPet();
    showShopButton();
    resetRunner();
    showStartPanels();
    resetSquad();
    measureTrack();
    UpdateColors();
    setStartingScore();
    showRunCamera();
    settleStart();
}

// Shows the theme's current level, reloads its track, takes its type, squad and ending, and
// starts the theme's music.
void GameManager::activateLevel() {
    // Difficulty is read only for the default theme, so a value left from it is cleared for the
    // others.
    if (SelectedTheme != GameTheme::Default) DiffLevel = GameLevel::Default;
    // All levels of the theme are hidden first, so that only the current one is left showing
    // whichever were active in the scene.
    for (auto& level : ThemeLevels()) show(level, false);
    Object* root = currentLevelRoot();
    if (!root) {
        // A missing level is logged and preparation goes on; the steps that need its properties
        // find null and skip them.
        world().log().error("no level " + std::to_string(ThemeLevelIndex()) + " in the " + enumName(SelectedTheme) +
                            " level list of " + std::to_string(ThemeLevels().size()));
    } else {
        root->setActive(true);
    }
    FixedTouchField::Flag = false;
    Isfinished = false;
    // Clearing the result lets the new attempt take one; a leftover Complete or Fail would make it
    // ignore its own.
    Result = LevelResult::None;
    CanMove = false;
    // Without LevelProperties the three fields keep their earlier values, which on a fresh
    // controller mean a confidence level with no squad and the wedding ending.
    if (LevelProperties* level = _LevelProperties()) {
        level->Reset();
        LevelType = level->LevelType;
        haveSquad = level->haveSquad;
        Ending = level->EndingStyle;
    }
    SoundManager* sound = SoundManager::Instance.get();
    switch (SelectedTheme) {
        case GameTheme::Chinese:
            if (sound) sound->PlayBG(SoundType::ChineseBg, 0.7f);
            break;
        case GameTheme::Indian:
            if (sound) sound->PlayBG(SoundType::IndianBg, 1.0f);
            break;
        case GameTheme::Default:
            if (sound) sound->PlayBG(SoundType::BG, 0.7f);
            Difficulty_Check();
            break;
    }
}

// The squad of a squad level, behind the start.
void GameManager::spawnSquad() {
    // haveSquad comes from the level, so activateLevel must have run. Squad stays unset when the
    // prefab cannot be loaded, and resetSquad then does nothing.
    if (!haveSquad) return;
    auto* prefab = world().system<Resources>().loadPrefab("Objs/Squad");
    if (!prefab) return;
    SquadObj = instantiate(*prefab, PetObj_Parent ? &PetObj_Parent->object() : nullptr);
    if (!SquadObj) return;
    SquadObj->transform().setPosition({0.139f, 0.013f, 69.186f});
    SquadObj->transform().setLocalRotation(Quat::identity());
    Squad = SquadObj->getComponent<SquadRole>();
}

// The scenery of this level's ending, spawned only for the ending it needs.
void GameManager::spawnEndingScenery() {
    // Loads one ending under this controller, at the world origin and without local rotation. It
    // returns null when the prefab is missing; the references for that ending are then left as
    // they were, and FixEnding checks them before use.
    auto spawnEnding = [&](const char* path) -> Object* {
        auto* prefab = world().system<Resources>().loadPrefab(path);
        if (!prefab) return nullptr;
        Object* o = instantiate(*prefab, &object());
        if (o) {
            o->transform().setPosition(Vec3::zero());
            o->transform().setLocalRotation(Quat::identity());
        }
        return o;
    };
    switch (Ending) {
        case GameEnding::Monster:
            if (Object* o = spawnEnding("Endings/Ending3Monster")) {
                Ending3Things = &o->transform();
                // The parts are taken by child index, so the order of children in the prefab is
                // part of the contract: reordering them would bind another transform here without
                // any error. The camera is found by name and can sit at any index.
                if (Transform* t = o->transform().child(3)) FightPos = t;
                if (Transform* t = o->transform().child(1)) Monster = t->object().getComponent<Animator>();
                if (Transform* t = o->transform().find("RotatingCam")) RotatingCam = &t->object();
            }
            break;
        case GameEnding::Stairs:
            if (Object* o = spawnEnding("Endings/Ending 2")) {
                Ending2Things = &o->transform();
                ending2 = o->getComponent<StairsRole>();
                Transform* c0 = o->transform().child(0);
                Transform* c4 = c0 ? c0->child(4) : nullptr;
                // The groom's place is nested as child 0, then its child 4, then that one's child
                // 3. A break anywhere in the chain leaves GromPos2 unset and the groom is not
                // moved.
                if (Transform* t = c4 ? c4->child(3) : nullptr) GromPos2 = t;
                // Like the wedding, the stairs bring their own orbiting camera and kiss position.
                if (Transform* t = o->transform().find("RotatingCam")) RotatingCam = &t->object();
                if (Transform* t = o->transform().find("KissPos")) KissPos1 = t;
            }
            break;
        case GameEnding::Wedding:
            if (Object* o = spawnEnding("Endings/Ending 1")) {
                Ending1Things = &o->transform();
                if (Transform* t = o->transform().child(1)) GromPos1 = t;
                if (Transform* t = o->transform().child(2)) KissPos1 = t;
                // The wedding scenery brings the camera that orbits the couple.
                if (Transform* t = o->transform().find("RotatingCam")) RotatingCam = &t->object();
            }
            break;
    }
}

void GameManager::followWithPet() {
    // The setting is stored as text and only the exact value "true" brings the pet; a missing key
    // reads as empty and leaves it out.
    if (GameData::Store().getString("PetFollow", "") == "true") PetReady();
}

void GameManager::showShopButton() {
    // The visible id counts from 0, so the button appears from the third level on. It is only ever
    // turned on here, so before that the scene's own state stands.
    if (GameData::VisibleLevelId() > 1) show(ShopBtn, true);
}

// The bride (and the stairs, when this level ends on them) back at the start.
void GameManager::resetRunner() {
    if (Player) Player->Reset();
    if (ending2) ending2->Reset();
}

// The main menu and the drag surface; every run and result panel hidden.
void GameManager::showStartPanels() {
    show(MainMenu, true);
    show(TouchFeild, true);
    // The list holds pointers to the members, so the references themselves are not copied.
    for (auto* p : {&GamePlayScreen, &CompleteScreen, &FailScreen, &ReviveScreen, &SettingsPopUp, &InAppPanel})
        show(*p, false);
    // Hidden on the very first level, id 0, and shown from the second.
    show(upgradePanel, GameData::VisibleLevelId() > 0);
    // This is the camera that spawnEndingScenery has just found in the ending's scenery; it stays
    // off during the run.
    show(RotatingCam, false);
    show(Bar, false);
}

void GameManager::resetSquad() {
    if (Squad) Squad->ResetSquad();
}

// The distance from the bride to the finish, for the progress bar.
void GameManager::measureTrack() {
    // Measured along z only. With the finish at z 120 and the bride at z 20 the distance is 100.
    // If either is unset, the earlier value stays.
    if (FinishPoint && Player) TotalDistance = FinishPoint->position().z - Player->transform().position().z;
}

void GameManager::setStartingScore() {
    Animator* anim = Player ? Player->object().getComponent<Animator>() : nullptr;
    if (LevelType == LevelProperties::EndingBasedOn::Fat) {
        score = 5;
        if (anim) anim->play("HappyIdle");
    } else {
        // Outside Fat levels only level 0 gets the head start of 5; on the others the score keeps
        // the value it already had, 0 on a fresh controller.
        if (GameData::LevelNo() == 0) score = 5;
        if (anim) anim->play("Idle");
    }
}

// The run camera's rig, and the themes' own scenery choices.
void GameManager::showRunCamera() {
    if (CamHandle) CamHandle->object().setActive(true);
    // These objects are only switched off, for the two special themes; the default theme leaves
    // them as the scene has them.
    if (SelectedTheme != GameTheme::Default)
        for (auto& o : Obj_to_false) show(o, false);
}

// The confidence shown for the starting score, the ending in place, a collection and the banner.
void GameManager::settleStart() {
    // Confidence is a tenth of the score, so a starting score of 5 gives 0.5. It is set before
    // Update_Score, which is called with no increase so that the starting value gets applied.
    if (Player) Player->Confidence = score / 10.0f;
    Update_Score(0);
    FixEnding();
    GCcollect();
    if (auto* ads = AdsManager::Instance.get()) ads->ShowBanner();
}

void GameManager::PetReady() {
    // The previous pet is removed at once, so calling this again leaves one pet and not two. If
    // the prefab then fails to load, there is none.
    if (PetObj) world().destroyImmediate(PetObj.get());
    auto* prefab = world().system<Resources>().loadPrefab("Objs/PetsFollow");
    if (!prefab) return;
    PetObj = instantiate(*prefab, PetObj_Parent ? &PetObj_Parent->object() : nullptr);
    if (!PetObj) return;
    PetObj->transform().setPosition({-0.52f, 0.014f, -10.03f});
    PetObj->transform().setLocalRotation(Quat::identity());
    PetObj->setActive(true);
}

void GameManager::UpdateColors() {
    const auto& levels = ThemeLevels();
    // Fat levels and the "New" design take their colours from the second level of the theme's
    // list, not from the current level. There is no fallback: with fewer than two levels the
    // source stays null and the shared materials keep the colours they had.
    bool useSecond = LevelType == LevelProperties::EndingBasedOn::Fat || GameData::GameDesign() == "New";
    LevelProperties* source = nullptr;
    if (useSecond && levels.size() > 1 && levels[1]) source = levels[1]->getComponent<LevelProperties>();
    if (!useSecond) source = _LevelProperties();
    if (source) {
        if (RampMat) RampMat->color = source->FloorColor;
        if (StagMat) StagMat->color = source->FloorColor;
        if (diamondColorMat) diamondColorMat->color = source->diamondColor;
    }
    // The inner ramp belongs to that second look and is hidden for the others, even when no
    // colours were found.
    show(InnerRamp, useSecond);
}

// Relies on the references that spawnEndingScenery filled. The groom takes both position and
// rotation from his marker, and the monster ending leaves him where he is.
void GameManager::FixEnding() {
    auto placeGroom = [this](const Ref<Transform>& at) {
        if (!Groom || !at) return;
        Groom->transform().setPosition(at->position());
        Groom->transform().setRotation(at->rotation());
    };
    switch (Ending) {
        case GameEnding::Wedding:
            if (Ending1Things) Ending1Things->object().setActive(true);
            placeGroom(GromPos1);
            break;
        case GameEnding::Stairs:
            if (Ending2Things) Ending2Things->object().setActive(true);
            placeGroom(GromPos2);
            break;
        case GameEnding::Monster:
            if (Ending3Things) Ending3Things->object().setActive(true);
            break;
    }
}

void GameManager::Difficulty_Check() {
    auto& store = GameData::Store();
    // The remote curve is taken once and then kept: OneTime is set only when the remote config was
    // ready. Until then the built-in curve is stored, and the next call asks again, so a slow
    // first start does not fix the built-in curve for good.
    if (store.getInt("OneTime", 0) == 0) {
        auto& remote = world().system<Services>().remoteConfig();
        if (remote.ready()) {
            s_Curve = remote.getString("DiffLevel", "101010101010");
            store.setInt("OneTime", 1);
        } else {
            s_Curve = "101010101010";
        }
        store.setString("S_Curve", s_Curve);
    }
    // Read back from the store and not from s_Curve, because once OneTime is set this method no
    // longer fills s_Curve.
    std::string curve = store.getString("S_Curve", "");
    DifficultyLevel.assign(curve.begin(), curve.end());
    int i = GameData::LevelNo();
    // One character stands for one level. A curve of 12 characters covers levels 0 to 11, and
    // level 12 onwards plays at Default, as does every level when the curve is empty.
    if (i < 0 || i >= static_cast<int>(DifficultyLevel.size())) {
        DiffLevel = GameLevel::Default;
        return;
    }
    char c = DifficultyLevel[static_cast<size_t>(i)];
    // With "101010101010", level 0 reads '1' and is Easy, level 1 reads '0' and is Tough. Any
    // other character gives Default.
    DiffLevel = c == '1' ? GameLevel::Easy : c == '0' ? GameLevel::Tough : GameLevel::Default;
}
