/*
 * Carries one attempt at a level from setup to result. awake claims the shared instance, applies
 * the theme and chooses the level; the first touch seen by update calls StartGame, and FinishLine
 * stops the run and hands over to the ending. Complete and FailGame both go through TakeResult,
 * which lets the first result through and drops a later one. A picked diamond raises Coins and
 * Temp_Coins together when its flight ends, and Complete reads Temp_Coins to settle the balance.
 * Buttons reload the scene, so choices meant for the next attempt are kept in statics or the
 * GameData store.
 */
#include "flow/GameManager.h"

#include "engine/StaticReset.h"

#include <cmath>

#include "device/AutoRotate.h"
#include "device/FixedTouchField.h"
#include "device/ParticleManager.h"
#include "device/PerformanceSettings.h"
#include "device/SoundManager.h"
#include "device/UIUpdate.h"
#include "device/VibrationOld.h"
#include "engine/Content.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "engine/World.h"
#include "flow/Splash.h"
#include "flow/ThemesPanel.h"
#include "monetization/AdsManager.h"
#include "monetization/AnalyticsManager.h"
#include "monetization/ShowAds.h"
#include "shared/GameData.h"

using namespace engine;

// Statics outlive the component, so what Revive, FailRestart or the shop buttons set is still
// there once the scene has been loaded anew.
Ref<GameManager> GameManager::instane;
bool GameManager::IsCommingAgain = false;
Vec3 GameManager::AgainPosition{};
bool GameManager::SimpleSelfie = false;
bool GameManager::User_TryAgain = false;
std::string GameManager::s_Curve;
bool GameManager::FromDressShop = false;
bool GameManager::From_Shop = false;
std::function<void(GameManager&)> GameManager::LevelListOverride;
// The level list override is a tool's choice for the whole process; the rest starts afresh.
static const StaticReset resetGameManagerStatics([] {
    GameManager::instane.reset();
    GameManager::IsCommingAgain = false;
    GameManager::AgainPosition = {};
    GameManager::SimpleSelfie = false;
    GameManager::User_TryAgain = false;
    GameManager::s_Curve.clear();
    GameManager::FromDressShop = false;
    GameManager::From_Shop = false;
});

// The spellings leave the enum: Complete hands enumName(GameTheme::Indian) to SpecialThemeToPlay
// as text, so renaming an entry changes what is written there.
const std::vector<std::pair<GameManager::GameTheme, const char*>>& EnumNames<GameManager::GameTheme>::list() {
    static const std::vector<std::pair<GameManager::GameTheme, const char*>> names{
        {GameManager::GameTheme::Default, "Default"},
        {GameManager::GameTheme::Chinese, "Chinese"},
        {GameManager::GameTheme::Indian, "Indian"}};
    return names;
}

const std::vector<std::pair<GameManager::GameLevel, const char*>>& EnumNames<GameManager::GameLevel>::list() {
    static const std::vector<std::pair<GameManager::GameLevel, const char*>> names{
        {GameManager::GameLevel::Default, "Default"},
        {GameManager::GameLevel::Easy, "Easy"},
        {GameManager::GameLevel::Tough, "Tough"}};
    return names;
}

namespace {

// An unset or dead reference is skipped, so a scene may leave out panels without checks at the
// calls.
void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

// Asks for the state in the hierarchy, so a screen that is switched on under a hidden parent
// counts as not shown.
bool shownInScene(const Ref<Object>& o) { return o && o->activeInHierarchy(); }

// Squad size and crown index for the whole part of the score.
struct CrowdStep {
    int members;
    int crown;
};
CrowdStep crowdFor(int wholeScore) {
    // Scores below 2 have neither squad nor crown. Example: a score of 7.9 arrives as 7 and gives
    // five members and crown 2; the top score of 10 falls to the default case with nine members
    // and crown 4.
    if (wholeScore <= 1) return {0, 0};
    switch (wholeScore) {
        case 2:
            return {1, 0};
        case 3:
            return {2, 1};
        case 4:
            return {3, 1};
        case 5:
            return {4, 2};
        case 6:
        case 7:
            return {5, 2};
        case 8:
        case 9:
            return {7, 3};
        default:
            return {9, 4};
    }
}

}  // namespace

// Exposes the fields and button operations under string keys. A key is separate from the member's
// name, so renaming a member in C++ leaves the key as it was, while changing the string breaks
// whatever refers to it.
void GameManager::reflect(Reflector& r) {
    r.field("SelectedTheme", SelectedTheme);
    r.field("Scenerio1_Levels", Scenerio1_Levels);
    r.field("Chinese_Levels", Chinese_Levels);
    r.field("Indian_Levels", Indian_Levels);
    r.field("LevelType", LevelType);
    r.field("Ending", Ending);
    r.field("haveSquad", haveSquad);
    r.field("DiffLevel", DiffLevel);
    r.field("LevelID", LevelID);
    r.field("CanTest", CanTest);
    r.field("Obj_to_false", Obj_to_false);
    r.field("score", score);
    r.field("CanMove", CanMove);
    r.field("Isfinished", Isfinished);
    r.field("TotalDistance", TotalDistance);
    r.field("LevelNoForAnalytics", LevelNoForAnalytics);
    r.field("Player", Player);
    r.field("Groom", Groom);
    r.field("Squad", Squad);
    r.field("PetObj", PetObj);
    r.field("Pet", Pet);
    r.field("PetObj_Parent", PetObj_Parent);
    r.field("PetDesiredPos", PetDesiredPos);
    r.field("CatSound", CatSound);
    r.field("DogSound", DogSound);
    r.field("AdoptPop", AdoptPop);
    r.field("Ending1Obj", Ending1Obj);
    r.field("Ending2Obj", Ending2Obj);
    r.field("Ending3Obj", Ending3Obj);
    r.field("Ending1Things", Ending1Things);
    r.field("Ending2Things", Ending2Things);
    r.field("Ending3Things", Ending3Things);
    r.field("GromPos1", GromPos1);
    r.field("KissPos1", KissPos1);
    r.field("GromPos2", GromPos2);
    r.field("FightPos", FightPos);
    r.field("ending2", ending2);
    r.field("Monster", Monster);
    r.field("FinishPoint", FinishPoint);
    r.field("RotatingCam", RotatingCam);
    r.field("RotatingCam2", RotatingCam2);
    r.field("RotatingCamMonster", RotatingCamMonster);
    r.field("InnerRamp", InnerRamp);
    r.field("AngryParticles", AngryParticles);
    r.field("CamHandle", CamHandle);
    r.field("dressUp_Cam", dressUp_Cam);
    r.field("SelfieCam", SelfieCam);
    r.field("UICamera", UICamera);
    r.field("LookatObj", LookatObj);
    r.field("MainMenu", MainMenu);
    r.field("MainPanel2", MainPanel2);
    r.field("GamePlayScreen", GamePlayScreen);
    r.field("CompleteScreen", CompleteScreen);
    r.field("FailScreen", FailScreen);
    r.field("ReviveScreen", ReviveScreen);
    r.field("SettingsPopUp", SettingsPopUp);
    r.field("ExitPop", ExitPop);
    r.field("ThemesPopUp", ThemesPopUp);
    r.field("InAppPanel", InAppPanel);
    r.field("Settings_RemoveAdsBtn", Settings_RemoveAdsBtn);
    r.field("BBannerPop", BBannerPop);
    r.field("RatePanel", RatePanel);
    r.field("upgradePanel", upgradePanel);
    r.field("dressUp_Panel", dressUp_Panel);
    r.field("InstaPop", InstaPop);
    r.field("ShopBtn", ShopBtn);
    r.field("NoAdsBtn", NoAdsBtn);
    r.field("TouchFeild", TouchFeild);
    r.field("ProgressBar", ProgressBar);
    r.field("Bar", Bar);
    r.field("diamondBar", diamondBar);
    r.field("Fail_SkipLvlReward", Fail_SkipLvlReward);
    r.field("Fail_kissReward", Fail_kissReward);
    r.field("FailReason_txt", FailReason_txt);
    r.field("Cash2x", Cash2x);
    r.field("ConfettiPar", ConfettiPar);
    r.field("CamPic", CamPic);
    r.field("HintImg", HintImg);
    r.field("_HintBar", _HintBar);
    r.field("_Endings", _Endings);
    r.field("_UpgradingCards_Obj", _UpgradingCards_Obj);
    r.field("SocialAppObj", SocialAppObj);
    r.field("DestCol", DestCol);
    r.field("RampMat", RampMat);
    r.field("StagMat", StagMat);
    r.field("diamondColorMat", diamondColorMat);
    r.field("CarpetMat", CarpetMat);
    r.field("sidesCarpets", sidesCarpets);
    r.field("DefaultTexture", DefaultTexture);
    r.field("ChineseTexture", ChineseTexture);
    r.field("IndianTexture", IndianTexture);
    r.field("DefaultCarpet_Color", DefaultCarpet_Color);
    r.field("ChineseCarpet_Color", ChineseCarpet_Color);
    r.field("IndianCarpet_Color", IndianCarpet_Color);
    r.field("InnerRampMat", InnerRampMat);
    r.field("DefaultStrip_Color", DefaultStrip_Color);
    r.field("ChineseStrip_Color", ChineseStrip_Color);
    r.field("IndianStrip_Color", IndianStrip_Color);
    r.field("stinksObj", stinksObj);
    r.operation("Revive", this, &GameManager::Revive);
    r.operation("Restart", this, &GameManager::Restart);
    r.operation("FailRestart", this, &GameManager::FailRestart);
    r.operation("Restart_Btn", this, &GameManager::Restart_Btn);
    r.operation("MainRestart_Btn", this, &GameManager::MainRestart_Btn);
    r.operation("Skip", this, &GameManager::Skip);
    r.operation("Next", this, &GameManager::Next);
    r.operation("Complete", this, &GameManager::Complete);
    r.operation("ForceKiss", this, &GameManager::ForceKiss);
    r.operation("HideInAppPanelAndBtn", this, &GameManager::HideInAppPanelAndBtn);
    r.operation("OnShopBtnClick", this, &GameManager::OnShopBtnClick);
    r.operation("GCcollect", this, &GameManager::GCcollect);
    r.operation("QuitGame", this, &GameManager::QuitGame);
    r.operation("OnCancelExitPop", this, &GameManager::OnCancelExitPop);
    r.operation("ShowRatePopup", this, &GameManager::ShowRatePopup);
    r.operation("SettingsPopup", this, &GameManager::SettingsPopup);
    r.operation("EndingByChoice", this, &GameManager::EndingByChoice);
}

void GameManager::awake() {
    // The first manager to find the slot free claims it and listens for smell clouds. A second one
    // alive at the same time still sets up its theme and level below, but does not connect.
    if (!instane) {
        instane = this;
        smellListener =
            ParticleManager::SmellSpawned.connect(this, [this](Object* cloud) { stinksObj.emplace_back(cloud); }).id();
    }
    // Runs before the theme and the level are chosen, so that both steps work on what the override
    // has left in this object.
    if (LevelListOverride) LevelListOverride(*this);
    ApplyTheme();
    // Written just when the key is missing: a "true" saved earlier must survive a new scene,
    // because OfferAdoption reads it.
    if (!GameData::Store().hasKey("PetFollow")) GameData::Store().setString("PetFollow", "false");
    ChooseLevel();
    ResetAll();
    GCcollect();
}

void GameManager::start() { startRoutine(BannerAfterStart()); }

void GameManager::onDestroy() {
    // A manager that did not claim the slot must leave the owner's reference and listener alone.
    if (instane.get() != this) return;
    instane.reset();
    // The listener's lambda holds a plain this pointer, so it has to be disconnected before the
    // object's memory goes.
    ParticleManager::SmellSpawned.removeListener(smellListener);
}

Routine GameManager::BannerAfterStart() {
    co_await wait(2.0f);
    // Looked up after the two seconds rather than before, as the ads manager may have come or gone
    // during the wait.
    if (auto* ads = AdsManager::Instance.get()) ads->ShowBanner();
}

void GameManager::update() {
    // Flag makes the start happen once: the first frame with Pressed set runs StartGame, and later
    // presses pass by until Flag is cleared elsewhere.
    if (!FixedTouchField::Flag && FixedTouchField::Pressed) {
        StartGame();
        FixedTouchField::Flag = true;
    }
    // The touch area stays on over the main menu as well as during play, since the touch that
    // starts the run is made while the menu is still up.
    if (TouchFeild) TouchFeild->setActive(shownInScene(GamePlayScreen) || shownInScene(MainMenu));
    if (CanMove && Player) {
        // Score runs from 0 to 10 and is scaled to 0 to 1 here. With score 5 the target is 0.5; a
        // frame of 0.02 s moves Confidence 6 percent of the remaining way, from 0 to 0.03.
        float target = score / 10.0f;
        if (Player->Confidence != target)
            Player->Confidence = lerp(Player->Confidence, target, world().time().deltaTime() * 3.0f);
    }
    // The key takes the same path as an ordinary finish, so the adoption offer and the
    // single-result rule apply to it too.
    if (world().system<Input>().getKeyDown("PageUp")) Complete();
}

void GameManager::StartGame() {
    if (auto* ads = AdsManager::Instance.get()) ads->SetAppOpenAutoShow(false);
    for (auto* p : {&MainMenu, &MainPanel2, &ThemesPopUp, &upgradePanel}) show(*p, false);
    show(GamePlayScreen, true);
    show(DestCol, true);
    // The bar stays hidden while VisibleLevelId is 0, which is the level reported as number 1.
    show(Bar, GameData::VisibleLevelId() != 0);
    Splash::FromSplash2 = false;
    if (Player) Player->OnStartMoving();
    // Counts this run's diamonds from zero; a leftover from an earlier attempt would otherwise be
    // settled again by Complete.
    GameData::Temp_Coins = 0;
    // Opens the gate in update that lets Confidence follow the score; FinishLine closes it.
    CanMove = true;
    SoundManager* sound = SoundManager::Instance.get();
    // The music follows Splash::ThemeName, whereas Complete also looks at SelectedTheme. The two
    // special themes hide the progress bar even when there is no sound manager.
    if (Splash::ThemeName == "Chinese") {
        if (sound) sound->PlayBG(SoundType::ChineseBg, 0.55f);
        show(ProgressBar, false);
    } else if (Splash::ThemeName == "Indian") {
        show(ProgressBar, false);
        if (sound) sound->PlayBG(SoundType::IndianBg, 1.0f);
    } else if (sound) {
        sound->PlayBG(SoundType::BG, 0.7f);
    }
    // Fixed at the start of the run: Complete raises VisibleLevelId before it reports, and the
    // event must still name the level that was played. A VisibleLevelId of 0 gives Level_1.
    LevelNoForAnalytics = GameData::Added(GameData::VisibleLevelId(), 1);
    ReportProgression("Start");
}

void GameManager::ReportProgression(const std::string& what) {
    AnalyticsManager::ReportCustomEvent(AnalyticsType::GameData,
                                        {"Progression", "Level_" + std::to_string(LevelNoForAnalytics), what});
}

void GameManager::Update_Score(float inc) {
    // Clamping keeps the score within what crowdFor and the Confidence target expect: 9.5 plus 1
    // stays at 10, and a penalty at 0 changes nothing.
    score = std::clamp(score + inc, 0.0f, 10.0f);
    if (haveSquad) {
        Update_Crowd();
        // The camera is set back in proportion to the score, from 0 at no score to 5 at the full
        // 10.
        if (CamHandle) CamHandle->SetpBack(score * 0.5f);
    }
}

void GameManager::Update_Crowd() {
    // Whole points decide the crowd, so 3.9 still counts as 3: two members and crown 1. Squad size
    // and crown change when a whole number is crossed.
    int whole = static_cast<int>(std::floor(score));
    CrowdStep step = crowdFor(whole);
    if (Squad) Squad->UpdateSquadCount(step.members);
    if (whole == 2 && CamHandle) CamHandle->SetpBack(0);
    if (Player) Player->wearCrown(step.crown);
}

void GameManager::FinishLine() {
    // Repeated calls are ignored, so the ending, the squad's final move and the ad are set off
    // once per attempt. No result is taken here; that is left to Complete or FailGame.
    if (Isfinished) return;
    Isfinished = true;
    show(ProgressBar, false);
    show(GamePlayScreen, false);
    if (auto* sound = SoundManager::Instance.get()) sound->SetBGVolume(0.3f);
    // Stops update from easing Confidence any further, so the ending keeps the value reached at
    // the line.
    CanMove = false;
    switch (Ending) {
        case GameEnding::Stairs:
            if (ending2) ending2->StairsMove();
            break;
        case GameEnding::Wedding:
            if (Player) Player->FinishMove();
            break;
        case GameEnding::Monster:
            // The finale fight belongs to the monster scenery; chase fights start from their own triggers.
            break;
    }
    // Sent off whichever ending was chosen, and before the level root is hidden.
    if (Squad) Squad->GoToFinal();
    if (Object* root = currentLevelRoot()) root->setActive(false);
    show(PetObj, false);
    AdsIntervalManager::ShowInterstitial("Gameplay_FinishLine");
}

// Answers whether this attempt may still report `wanted`; a late second result is logged and dropped.
bool GameManager::TakeResult(LevelResult wanted) {
    // The stored result belongs to the whole attempt. If Complete arrives after a fail, the log
    // reads "result ignored: Complete after FailGame" and the caller must leave without changing
    // coins, counters or screens.
    if (Result != LevelResult::None) {
        world().log().debug(std::string("result ignored: ") +
                            (wanted == LevelResult::Complete ? "Complete" : "FailGame") + " after " +
                            (Result == LevelResult::Complete ? "Complete" : "FailGame"));
        return false;
    }
    Result = wanted;
    return true;
}

// A pet taken for free on this track has not been adopted yet: the offer comes first and completes
// the level when it is dismissed either way.
bool GameManager::OfferAdoption() {
    // With no popup in the scene there is nothing to offer, and a settled attempt must not be
    // interrupted by one.
    if (!AdoptPop || Result != LevelResult::None) return false;
    // An offer already on screen still holds the level back, so a second call to Complete cannot
    // slip past it.
    if (AdoptPop->activeSelf()) return true;
    KeyValueStore& store = GameData::Store();
    // The offer needs a pet on this track, FirstPet still 0 and PetFollow not yet "true"; if one
    // of these fails, Complete goes straight on.
    if (!PetObj || store.getInt("FirstPet", 0) != 0 || store.getString("PetFollow", "") == "true") return false;
    AdoptPop->setActive(true);
    return true;
}

void GameManager::Complete() {
    // Asked before the result is taken: while the offer is open Result stays None, so the call
    // that follows its dismissal can still complete the level.
    if (OfferAdoption()) return;
    // Everything below pays out or advances counters, so a repeated call has to end here.
    if (!TakeResult(LevelResult::Complete)) return;
    int tempCoins = GameData::Temp_Coins;
    if (SelectedTheme != GameTheme::Default) {
        GameData::Coins(GameData::Added(GameData::Coins(), tempCoins));
        if (Splash::ThemeName == "Chinese") {
            // Finishing a special theme uses up the permission to play one and names the other
            // theme as next, so Chinese and Indian take turns. The theme's own level counters
            // advance in addition to the common ones below.
            GameData::CanPlaySpecialTheme(0);
            GameData::SpecialThemeToPlay(enumName(GameTheme::Indian));
            GameData::ChineseLevelNo(GameData::Added(GameData::ChineseLevelNo(), 1));
            GameData::ChineseVisibleLevelId(GameData::Added(GameData::ChineseVisibleLevelId(), 1));
        } else if (Splash::ThemeName == "Indian") {
            GameData::CanPlaySpecialTheme(0);
            GameData::SpecialThemeToPlay(enumName(GameTheme::Chinese));
            GameData::IndianLevelNo(GameData::Added(GameData::IndianLevelNo(), 1));
            GameData::IndianVisibleLevelId(GameData::Added(GameData::IndianVisibleLevelId(), 1));
        }
        GameData::LevelNo(GameData::Added(GameData::LevelNo(), 1));
        GameData::VisibleLevelId(GameData::Added(GameData::VisibleLevelId(), 1));
    } else {
        GameData::DefaultLevelsPlayed(GameData::Added(GameData::DefaultLevelsPlayed(), 1));
        // Two completed default levels earn one special theme: the counter goes 0, 1, 2, then the
        // permission is set and counting begins again at 0.
        if (GameData::DefaultLevelsPlayed() == 2) {
            GameData::CanPlaySpecialTheme(1);
            GameData::DefaultLevelsPlayed(0);
        }
        GameData::LevelNo(GameData::Added(GameData::LevelNo(), 1));
        GameData::VisibleLevelId(GameData::Added(GameData::VisibleLevelId(), 1));
        // The run's diamonds go back out of the balance; the complete panel pays them out.
        GameData::Coins(GameData::Added(GameData::Coins(), -static_cast<long long>(tempCoins)));
        // Taken after the deduction so that it equals the stored balance, 100 in the same example.
        UIUpdate::oldvalue = GameData::Coins();
    }
    // Shown after the balance and counters are settled, so the panel does not open on values that
    // are about to change.
    show(CompleteScreen, true);
    AdsIntervalManager::ShowInterstitial("LevelComplete_PanelShown");
    ReportProgression("Complete");
    // A level end is the point a damaged store falls back to.
    GameData::Store().keepBackup();
}

// Two independent choices shape the fail: videoBtn selects the kiss reward or the skip reward, and
// CanRevive selects the revive screen or the plain fail screen. One of each pair is shown and the
// other hidden. Coins and level counters stay as they are, so the same level comes up again.
void GameManager::FailGame(const std::string& reason, bool videoBtn, bool CanRevive) {
    if (!TakeResult(LevelResult::Fail)) return;
    if (AngryParticles) world().destroy(AngryParticles.get());
    show(Fail_kissReward, videoBtn);
    show(Fail_SkipLvlReward, !videoBtn);
    if (FailReason_txt) FailReason_txt->text = reason;
    show(ProgressBar, false);
    show(GamePlayScreen, false);
    show(ReviveScreen, CanRevive);
    show(FailScreen, !CanRevive);
    ReportProgression("Fail");
    GameData::Store().keepBackup();
}

void GameManager::ReloadActiveScene() { world().system<SceneManager>().reloadActiveScene(); }

void GameManager::Restart() {
    // The statics are set ahead of the reload, where the next attempt can read them. FailRestart
    // differs by leaving User_TryAgain true, which tells a retry after a fail from a fresh start.
    User_TryAgain = false;
    Splash::ThemeName = "Default";
    ReloadActiveScene();
}

void GameManager::FailRestart() {
    User_TryAgain = true;
    Splash::ThemeName = "Default";
    ReloadActiveScene();
    AdsIntervalManager::ShowInterstitial("LevelFail_NoThanksButton");
}

// Leaves User_TryAgain and Splash::ThemeName untouched, unlike Restart and FailRestart, so a
// special theme is not switched back to the default.
void GameManager::Restart_Btn() { ReloadActiveScene(); }

void GameManager::MainRestart_Btn() {
    ReloadActiveScene();
    AdsIntervalManager::ShowInterstitial("Gameplay_RestartButton");
}

// Moves on without a result: both level counters advance, but no coins are settled, no progression
// event is sent and the default levels played do not go up.
void GameManager::Skip() {
    GameData::LevelNo(GameData::Added(GameData::LevelNo(), 1));
    GameData::VisibleLevelId(GameData::Added(GameData::VisibleLevelId(), 1));
    // Backed up once both counters are written, so the copy does not hold one raised without the
    // other.
    GameData::Store().keepBackup();
    ReloadActiveScene();
}

void GameManager::Revive() {
    IsCommingAgain = true;
    float z = Player ? Player->transform().position().z : 0.0f;
    // The next attempt resumes four units behind the spot along z and on the centre line: failing
    // at z 50 stores (0, 0, 46). The position is read before the reload, while the player still
    // exists.
    AgainPosition = {0, 0, z - 4};
    ReloadActiveScene();
}

void GameManager::Next() {
    Splash::ThemeName = "Default";
    if (ThemesPanel::ToShop) {
        // Cleared as it is used, or a later Next would lead to the shop again.
        ThemesPanel::ToShop = false;
        GameData::Store().setInt("DressChange", 1);
        FromDressShop = true;
        world().system<SceneManager>().loadScene("DressUpShop");
        // The way to the shop ends here, so the level is not reloaded as well and the banner is
        // kept.
        return;
    }
    ReloadActiveScene();
    if (auto* ads = AdsManager::Instance.get()) ads->DestroyBanner();
}

void GameManager::OnShopBtnClick() {
    // Sets the same two marks as the shop branch of Next, but leaves ToShop and the theme name
    // alone.
    GameData::Store().setInt("DressChange", 1);
    FromDressShop = true;
    world().system<SceneManager>().loadScene("DressUpShop");
    AdsIntervalManager::ShowInterstitial("DressUpShop_Open");
}

void GameManager::EndingByChoice(int num) {
    if (ending2) ending2->EndingByChoice(num);
}

void GameManager::ForceKiss() {
    show(FailScreen, false);
    if (Player) Player->KissAnyWay();
    if (CompleteScreen)
        if (auto* ads = CompleteScreen->getComponent<ShowAds>()) ads->setEnabled(false);
    // The bought kiss turns this attempt's fail into a completion: the one case where a result is
    // replaced.
    Delay(
        [this] {
            // TakeResult would refuse the completion while the fail stands. An attempt that is
            // already complete is left so, and the call below is then dropped.
            if (Result == LevelResult::Fail) Result = LevelResult::None;
            // Goes through the usual path, so with an unadopted pet the offer still comes before
            // the complete screen.
            Complete();
        },
        3.0f);
}

void GameManager::StartFight(Transform* FightPoint, Transform* MonsterTransform) {
    show(GamePlayScreen, false);
    if (Player) Player->MonsterChasing(FightPoint, MonsterTransform);
}

void GameManager::TikTokWork(Object* SocialObj) {
    SocialAppObj = SocialObj;
    show(GamePlayScreen, false);
    if (Player) Player->TikTokVideo();
    // Records in the store that the TikTok scene has been used; InstaWork keeps no such record.
    GameData::Store().setInt("freeTiktok", 1);
}

void GameManager::InstaWork(Object* SocialObj) {
    SocialAppObj = SocialObj;
    show(GamePlayScreen, false);
    if (Player) Player->InstaPhoto();
}

void GameManager::SettingsPopup(bool Action) { show(SettingsPopUp, Action); }

void GameManager::HideInAppPanelAndBtn() {
    show(SettingsPopUp, false);
    show(InAppPanel, false);
    show(Settings_RemoveAdsBtn, false);
}

void GameManager::GCcollect() { world().system<Resources>().requestGarbageCollection(); }

void GameManager::QuitGame() { world().system<Platform>().requestQuit(); }

// Puts time back to its normal rate, for a game that was slowed or paused behind the popup.
void GameManager::OnCancelExitPop() { world().time().setTimeScale(1.0f); }

void GameManager::ShowRatePopup() {}

RoutineHandle GameManager::Delay(std::function<void()> Callback, float t) {
    return startRoutine(DelayRoutine(std::move(Callback), t));
}

// The callback is taken by value because the routine goes on after Delay has returned: a reference
// would then point to a dead argument. An empty callback is allowed and simply ends the wait.
Routine GameManager::DelayRoutine(std::function<void()> Callback, float t) {
    co_await wait(t);
    if (Callback) Callback();
}

void GameManager::pickDimond(Object* tempDiamond, bool CanSpawnParticles) {
    // The coins are not added here but at the end of PickDiamond's flight, so a diamond still on
    // its way does not count yet.
    if (!tempDiamond) return;
    // The spin component is marked for destruction and goes at the end of the frame; the diamond
    // itself lives on for the flight.
    if (auto* spin = tempDiamond->getComponent<AutoRotate>()) world().destroy(spin);
    startRoutine(PickDiamond(tempDiamond));
    VibrationOld::Vibrate(30);
    if (auto* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::PickGem, 0.7f);
    // Particles need a device that is not low-end and the caller's consent as well. They are
    // placed where the diamond is now, before the flight has carried it off.
    if (!Splash::LowEnd && CanSpawnParticles)
        if (auto* particles = ParticleManager::Instance.get())
            particles->spawnParticles(ParticleType::PickGem, tempDiamond->transform().position(), {}, nullptr);
}

namespace {

// A diamond the bride has not collected yet still has its trigger switched on.
bool uncollected(const Object& diamond) {
    // One live, enabled collider is enough. An object without colliders counts as collected, so
    // the magnet ignores it.
    for (auto* c : diamond.getComponents<Collider>())
        if (c->enabled() && !c->isDestroyed()) return true;
    return false;
}

}  // namespace

void GameManager::MagneticDiamond(Object* diamond) {
    // Caught by the magnet in the same step as the bride touched it: it is already on its way.
    if (!diamond || !uncollected(*diamond)) return;
    if (auto* spin = diamond->getComponent<AutoRotate>()) world().destroy(spin);
    VibrationOld::Vibrate(26);
    // The colliders stay on during the pull, so her contact can collect the diamond on the way and
    // the routine then notices and stops.
    startRoutine(MagneDia_Work(diamond));
}

// The diamond flies into the bride; her own contact collects it and sends it to the counter.
Routine GameManager::MagneDia_Work(Ref<Object> diamond) {
    // Both tests are needed: a freed diamond reads null, while one marked for destruction can
    // still be reached until the frame ends.
    auto gone = [&diamond] { return !diamond || diamond->isDestroyed(); };
    // Diamonds caught together arrive one after another.
    co_await wait(world().random().range(0.0f, 0.1f));
    // Checked again because up to a tenth of a second has passed, time enough for her to have
    // touched the diamond herself.
    if (gone() || !uncollected(*diamond)) co_return;
    Vec3 start = diamond->transform().position();
    float t = 0;
    while (t < 1) {
        // The pull lasts about 0.24 s (1 / 4.2). With frames of 0.02 s, t grows by 0.084 and
        // passes 1 on the twelfth step; clamp01 cuts the excess so the diamond does not overshoot.
        t += 4.2f * world().time().deltaTime();
        // Read anew in each pass because she keeps moving; without a player the diamond just stays
        // at its start.
        Vec3 bride = Player ? Player->transform().position() : start;
        diamond->transform().setPosition(start + (bride - start) * clamp01(t));
        co_await nextFrame();
        // Also settles two pulls on the same diamond: the first to arrive switches the colliders
        // off, and the other sees that on its next turn and leaves without paying twice.
        if (gone() || !uncollected(*diamond)) co_return;
    }
    // Already inside her trigger when the pull began, it never entered it: it is collected here,
    // once, as her contact would have.
    for (auto* c : diamond->getComponents<Collider>()) c->setEnabled(false);
    // The colliders are off by now, so neither her contact nor another pull can count the same
    // diamond again.
    pickDimond(diamond.get(), PerformanceSettings::CurrentProfile.CanSpawnParticles);
}

// The counter is a UI object: the flight aims at its transform's position, taken once at the pick.
Routine GameManager::PickDiamond(Ref<Object> diamond) {
    auto gone = [&diamond] { return !diamond || diamond->isDestroyed(); };
    if (gone()) co_return;
    Vec3 start = diamond->transform().position();
    // Without a counter in the scene the diamond waits in place for the length of the flight and
    // is still paid.
    Vec3 target = diamondBar ? diamondBar->transform().position() : start;
    float t = 0;
    while (t < 1) {
        // The flight takes about half a second whatever the distance, as t and not the speed is
        // advanced.
        t += 2.0f * world().time().deltaTime();
        diamond->transform().setPosition(start + (target - start) * clamp01(t));
        co_await nextFrame();
        // A diamond that went with its level on the way never reaches the counter.
        if (gone()) co_return;
    }
    // Both totals must rise together: Complete takes Temp_Coins back out of Coins after a default
    // level, so a diamond counted in just one of them would shift the balance.
    GameData::Coins(GameData::Added(GameData::Coins(), 1));
    GameData::Temp_Coins += 1;
    world().destroy(diamond.get());
}
