// The level run controller of the gameplay scene: prepares one level per scene load, starts the
// run on the first press, turns picked items into score and confidence, hands the finish to the
// level's ending and turns the ending's verdict into progress, currency, panels, ads and analytics.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "flow/LevelProperties.h"
#include "flow/RunRoles.h"
#include "shared/SharedTypes.h"

class GameManager : public engine::Component {
public:
    enum class GameTheme { Default = 0, Chinese = 1, Indian = 2 };
    enum class GameLevel { Default = 0, Easy = 1, Tough = 2 };

    // The live controller; reads null between the old scene's end and the new controller's creation.
    static engine::Ref<GameManager> instane;
    static bool IsCommingAgain;
    static engine::Vec3 AgainPosition;
    static bool SimpleSelfie;
    static bool User_TryAgain;
    static std::string s_Curve;
    static bool FromDressShop;
    static bool From_Shop;
    // Tools that play their own tracks (scenarios, the level editor) replace the level lists here,
    // before the controller chooses its level.
    static std::function<void(GameManager&)> LevelListOverride;

    // Theme and levels
    GameTheme SelectedTheme = GameTheme::Default;
    std::vector<engine::Ref<engine::Object>> Scenerio1_Levels, Chinese_Levels, Indian_Levels;
    LevelProperties::EndingBasedOn LevelType = LevelProperties::EndingBasedOn::Confidance;
    GameEnding Ending = GameEnding::Wedding;
    bool haveSquad = false;
    GameLevel DiffLevel = GameLevel::Default;
    std::vector<char> DifficultyLevel;
    int LevelID = 1;
    bool CanTest = false;
    std::vector<engine::Ref<engine::Object>> Obj_to_false;

    // Run state
    float score = 0;
    bool CanMove = false;
    bool Isfinished = false;
    float TotalDistance = 0;
    int LevelNoForAnalytics = 0;
    // One attempt gives one result: the first Complete or FailGame decides it and later ones are
    // ignored (an automatic finale racing a chosen one, a routine that ends late).
    enum class LevelResult { None, Complete, Fail };
    LevelResult Result = LevelResult::None;

    // Actors
    engine::Ref<BrideRole> Player;
    engine::Ref<engine::Object> Groom;
    engine::Ref<SquadRole> Squad;
    engine::Ref<engine::Object> SquadObj;
    engine::Ref<engine::Object> PetObj;
    engine::Ref<engine::Animator> Pet;
    engine::Ref<engine::Transform> PetObj_Parent;
    engine::Ref<engine::Transform> PetDesiredPos;
    engine::Ref<engine::Object> CatSound, DogSound;
    // The adoption offer, shown before the level completes when a pet taken for free ran with her.
    engine::Ref<engine::Object> AdoptPop;

    // Endings
    engine::Ref<engine::Object> Ending1Obj, Ending2Obj, Ending3Obj;
    engine::Ref<engine::Transform> Ending1Things, Ending2Things, Ending3Things;
    engine::Ref<engine::Transform> GromPos1, KissPos1, GromPos2, FightPos;
    engine::Ref<StairsRole> ending2;
    engine::Ref<engine::Animator> Monster;
    engine::Ref<engine::Transform> FinishPoint;
    engine::Ref<engine::Object> RotatingCam, RotatingCam2, RotatingCamMonster, InnerRamp;
    engine::Ref<engine::Object> AngryParticles;

    // Cameras
    engine::Ref<StepBackRole> CamHandle;
    engine::Ref<engine::Object> dressUp_Cam, SelfieCam, UICamera, LookatObj;

    // Panels and widgets
    engine::Ref<engine::Object> MainMenu, MainPanel2, GamePlayScreen, CompleteScreen, FailScreen, ReviveScreen,
        SettingsPopUp, ExitPop, ThemesPopUp, InAppPanel, Settings_RemoveAdsBtn, BBannerPop, RatePanel, upgradePanel,
        dressUp_Panel, InstaPop, ShopBtn, NoAdsBtn, TouchFeild, ProgressBar, Bar, diamondBar, Fail_SkipLvlReward,
        Fail_kissReward, Cash2x, ConfettiPar, CamPic, HintImg, _HintBar, _Endings, _UpgradingCards_Obj, SocialAppObj,
        DestCol;
    engine::Ref<engine::Text> FailReason_txt;

    // Materials and colours
    engine::Ref<engine::Material> RampMat, StagMat, diamondColorMat, CarpetMat;
    std::vector<engine::Ref<engine::Material>> sidesCarpets;
    engine::Ref<engine::Texture> DefaultTexture, ChineseTexture, IndianTexture;
    engine::Color DefaultCarpet_Color, ChineseCarpet_Color, IndianCarpet_Color;  // the side carpets
    // The strip down the middle of the carpet, tinted per theme but pale, so the bride's white shows on it.
    engine::Ref<engine::Material> InnerRampMat;
    engine::Color DefaultStrip_Color, ChineseStrip_Color, IndianStrip_Color;

    // Smell-cloud effects spawned by the particle service.
    std::vector<engine::Ref<engine::Object>> stinksObj;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void ResetAll();
    void StartGame();
    void Update_Score(float inc);
    void Update_Crowd();
    void UpdateColors();
    void FixEnding();
    void PetReady();
    void FinishLine();
    void Complete();
    void FailGame(const std::string& reason = "", bool videoBtn = false, bool CanRevive = false);
    void Revive();
    void Restart();
    void FailRestart();
    void Restart_Btn();
    void MainRestart_Btn();
    void Skip();
    void Next();
    void EndingByChoice(int num);
    void ForceKiss();
    void StartFight(engine::Transform* FightPoint, engine::Transform* MonsterTransform);
    void TikTokWork(engine::Object* SocialObj);
    void InstaWork(engine::Object* SocialObj);
    // A picked diamond flies to the counter and counts once it arrives.
    void pickDimond(engine::Object* tempDiamond, bool CanSpawnParticles);
    // The magnet caught a diamond: it is pulled into the bride.
    void MagneticDiamond(engine::Object* diamond);
    engine::Routine MagneDia_Work(engine::Ref<engine::Object> diamond);
    engine::Routine PickDiamond(engine::Ref<engine::Object> diamond);
    void SettingsPopup(bool Action);
    void HideInAppPanelAndBtn();
    void OnShopBtnClick();
    void GCcollect();
    void QuitGame();
    void OnCancelExitPop();
    void ShowRatePopup();
    void Difficulty_Check();
    engine::RoutineHandle Delay(std::function<void()> Callback, float t);

    LevelProperties* _LevelProperties() const;
    // The current level's root object in the theme's list, or null when the list is too short.
    engine::Object* currentLevelRoot() const;

private:
    // The steps of ResetAll, in order.
    void activateLevel();
    void spawnSquad();
    void spawnEndingScenery();
    void followWithPet();
    void showShopButton();
    void resetRunner();
    void showStartPanels();
    void resetSquad();
    void measureTrack();
    void setStartingScore();
    void showRunCamera();
    void settleStart();

    int smellListener = 0;

    bool TakeResult(LevelResult wanted);
    bool OfferAdoption();
    engine::Routine DelayRoutine(std::function<void()> Callback, float t);
    engine::Routine BannerAfterStart();
    void ApplyTheme();
    void ChooseLevel();
    void ReloadActiveScene();
    const std::vector<engine::Ref<engine::Object>>& ThemeLevels() const;
    int ThemeLevelIndex() const;
    void ReportProgression(const std::string& what);
};

template <>
struct engine::EnumNames<GameManager::GameTheme> {
    static const std::vector<std::pair<GameManager::GameTheme, const char*>>& list();
};
template <>
struct engine::EnumNames<GameManager::GameLevel> {
    static const std::vector<std::pair<GameManager::GameLevel, const char*>>& list();
};
