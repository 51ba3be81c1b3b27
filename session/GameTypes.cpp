/*
 * Turns the text of a button's call into a method call on a live component. runNamedCall splits
 * the text into a name and an argument, looks the name up in the table from calls(), and runs the
 * entry with the source component. The entries are built by small adapters that find their target
 * through nearest() or a scene path, check the argument and report success as a bool. Nothing here
 * keeps a component or world between calls, so one table serves every session in the process.
 */
#include "session/GameTypes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "appearance/DressShopObj.h"
#include "appearance/RedressPanel.h"
#include "appearance/UpdateDress.h"
#include "appearance/UpdateReDress.h"
#include "device/AutoRotate.h"
#include "device/FixedTouchField.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "endings/Ending2Ref.h"
#include "endings/EndingBarHandler.h"
#include "endings/ThrowFlower.h"
#include "endings/WeddingEnding.h"
#include "engine/EngineTypes.h"
#include "flow/GameManager.h"
#include "flow/LevelId_Text.h"
#include "flow/LevelProperties.h"
#include "flow/LevelReferences.h"
#include "flow/Splash.h"
#include "flow/SplashManager.h"
#include "flow/SplashPolicyPanel.h"
#include "meta/ChestBoxController.h"
#include "meta/CoinsGenerator.h"
#include "meta/CompletePanel.h"
#include "meta/DayControler.h"
#include "meta/GiftOpenObj.h"
#include "meta/MoveCoins.h"
#include "meta/MultiRewardOnVideo.h"
#include "meta/ReviveScreen.h"
#include "meta/TimerControl1.h"
#include "meta/WelcomeBack.h"
#include "monetization/AdsManager.h"
#include "monetization/CheckInternetOverTime.h"
#include "monetization/InternetPanelManager.h"
#include "monetization/NoInternetPanel.h"
#include "monetization/RewardVideoAdCaller_CB.h"
#include "monetization/ShowAds.h"
#include "runner/AdjustCamView.h"
#include "runner/BarOnHead.h"
#include "runner/BreakableGlass.h"
#include "runner/BreakableGlass_Anim.h"
#include "runner/CamBreakAnim.h"
#include "runner/CamDressAnim.h"
#include "runner/CamStepBack.h"
#include "runner/ChangeRampWidth.h"
#include "runner/DestiCheck.h"
#include "runner/DiamondCatch.h"
#include "runner/ExtraPath.h"
#include "runner/GoingCamFarView.h"
#include "runner/HintShow.h"
#include "runner/HurdlePlayer.h"
#include "runner/KeyBarHandler.h"
#include "runner/LevelGenerator.h"
#include "runner/LookAtChar.h"
#include "runner/MonsterFightObj.h"
#include "runner/Pickable.h"
#include "runner/PickableItems.h"
#include "runner/PlayerMovement.h"
#include "runner/ProgressBarHandler.h"
#include "runner/ReplaceRamp.h"
#include "runner/SmoothPos.h"
#include "runner/SquadController.h"

using namespace engine;

namespace app {

namespace {

// Accepts a whole decimal number or nothing: "12" gives 12 and "-3" gives -3, while an empty text,
// "12x" and "abc" give nullopt. The empty case needs its own test because strtoll would return 0
// for it with end already at the terminator.
std::optional<long long> parseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // A value beyond long long sets ERANGE; leftover characters leave end short of the terminator.
    if (errno != 0 || *end != '\0') return std::nullopt;
    return v;
}

// Prefers the T that encloses the source, so with several panels of one type a button reaches its
// own. The wider search is for targets elsewhere, such as a manager that is not an ancestor of the
// button. Null when neither finds one, which callers must check.
template <class T>
T* nearest(Component& source) {
    if (auto* t = source.object().getComponentInParent<T>()) return t;
    return source.world().findObjectOfType<T>(true);
}

using Call = std::function<bool(Component& source, const std::string& arg)>;

// Adapts a method without parameters. T normally comes from the method pointer; a table entry can
// name it instead, which decides the component type searched for, since the address of an
// inherited method carries the type of the base class that declares it.
template <class T>
Call on(void (T::*op)()) {
    // The argument is ignored, so "GameManager.Skip(5)" runs just like "GameManager.Skip".
    return [op](Component& source, const std::string&) {
        T* target = nearest<T>(source);
        if (target) (target->*op)();
        // Says that a target was found and called, not that the operation achieved anything, since
        // op returns void.
        return target != nullptr;
    };
}

// Shows or hides the object at a path of the active scene (hidden ones included), as designers
// wire a button to open a panel or close a pop-up.
Call showObject(bool shown) {
    return [shown](Component& source, const std::string& path) {
        // The path is resolved at each click against the scene active at that moment, so one entry
        // works in every scene.
        Object* target = source.world().activeScene().find(path);
        if (target) target->setActive(shown);
        return target != nullptr;
    };
}

// Adapts a method taking an int. The argument is checked before the call, so a missing or
// malformed number gives false and leaves the target untouched.
template <class T>
Call withInt(void (T::*op)(int)) {
    return [op](Component& source, const std::string& arg) {
        T* target = nearest<T>(source);
        auto n = parseInteger(arg);
        // The range test comes before the narrowing cast: "2147483648" parses as a long long but
        // does not fit an int, so it is refused instead of arriving as some other number.
        if (!target || !n || *n < INT_MIN || *n > INT_MAX) return false;
        (target->*op)(static_cast<int>(*n));
        return true;
    };
}

// Adapts a GameManager method taking a bool. Just the exact texts "true" and "false" pass; "True",
// "1" or an empty argument give false without a call, so a typing slip in content does not act as
// "false".
Call withBool(void (GameManager::*op)(bool)) {
    return [op](Component& source, const std::string& arg) {
        GameManager* gm = nearest<GameManager>(source);
        if (!gm || (arg != "true" && arg != "false")) return false;
        (gm->*op)(arg == "true");
        return true;
    };
}

// The names are matched exactly, case included, and content refers to them as text, so renaming a
// key breaks the buttons that use it even though everything still compiles. A name entered twice
// would silently keep one entry.
const std::map<std::string, Call>& calls() {
    // Built on the first call and kept until the process ends. The entries capture method pointers
    // and flags, never objects, so they stay valid when a world is destroyed.
    static const std::map<std::string, Call> table{
        {"GameManager.Revive", on(&GameManager::Revive)},
        {"DressShopObj.OnGamePlay", on(&DressShopObj::OnGamePlay)},
        {"GameManager.Restart", on(&GameManager::Restart)},
        {"GameManager.FailRestart", on(&GameManager::FailRestart)},
        {"GameManager.Restart_Btn", on(&GameManager::Restart_Btn)},
        {"GameManager.MainRestart_Btn", on(&GameManager::MainRestart_Btn)},
        {"GameManager.Skip", on(&GameManager::Skip)},
        {"GameManager.Next", on(&GameManager::Next)},
        {"GameManager.Complete", on(&GameManager::Complete)},
        {"GameManager.ForceKiss", on(&GameManager::ForceKiss)},
        {"GameManager.HideInAppPanelAndBtn", on(&GameManager::HideInAppPanelAndBtn)},
        {"GameManager.OnShopBtnClick", on(&GameManager::OnShopBtnClick)},
        {"GameManager.GCcollect", on(&GameManager::GCcollect)},
        {"GameManager.QuitGame", on(&GameManager::QuitGame)},
        {"GameManager.OnCancelExitPop", on(&GameManager::OnCancelExitPop)},
        {"GameManager.ShowRatePopup", on(&GameManager::ShowRatePopup)},
        {"GameManager.SettingsPopup", withBool(&GameManager::SettingsPopup)},
        {"RedressPanel.NoThanksClick", on(&RedressPanel::NoThanksClick)},
        {"CompletePanel.NoThanksClick", on(&CompletePanel::NoThanksClick)},
        {"CompletePanel.showAd_OnNoThanks", on(&CompletePanel::showAd_OnNoThanks)},
        {"CompletePanel.ContinueClick", on(&CompletePanel::ContinueClick)},
        {"MultiRewardOnVideo.OnPressWatchVideo", on(&MultiRewardOnVideo::OnPressWatchVideo)},
        {"MultiRewardOnVideo.Rewarded", on(&MultiRewardOnVideo::Rewarded)},
        {"ReviveScreen.TimeOut", on(&ReviveScreen::TimeOut)},
        {"RewardVideoAdCaller_CB.CallRewardedVideo", on(&RewardVideoAdCaller_CB::CallRewardedVideo)},
        {"AdsManager.VisitPrivacyPolicy", on(&AdsManager::VisitPrivacyPolicy)},
        {"NoInternetPanel.Retry", on(&NoInternetPanel::Retry)},
        {"Object.Show", showObject(true)},
        {"Object.Hide", showObject(false)},
        {"TimerControl1.ResetTimer", on<TimerControl1>(&TimerControl1::ResetTimer)},
        {"DayControler.ResetTimer", on<DayControler>(&DayControler::ResetTimer)},
        {"GiftOpenObj.ClaimBefore", on(&GiftOpenObj::ClaimBefore)},
        {"GiftOpenObj.CollectClick", on(&GiftOpenObj::CollectClick)},
        {"GiftOpenObj.Claim2X", on(&GiftOpenObj::Claim2X)},
        {"WelcomeBack.CollectClick", on(&WelcomeBack::CollectClick)},
        {"WelcomeBack.Claim2X", on(&WelcomeBack::Claim2X)},
        {"ChestBoxController.ChestClick", withInt(&ChestBoxController::ChestClick)},
        {"ChestBoxController.Claim_RewardSuccess", on(&ChestBoxController::Claim_RewardSuccess)},
        {"ChestBoxController.CloseClick", on(&ChestBoxController::CloseClick)},
        {"CamBreakAnim.glassReset", on(&CamBreakAnim::glassReset)},
        {"CamBreakAnim.GlassBreak", on(&CamBreakAnim::GlassBreak)},
        {"EndingBarHandler.BarClose", on(&EndingBarHandler::BarClose)},
        {"GameManager.EndingByChoice",
         [](Component& source, const std::string& arg) {
             GameManager* gm = nearest<GameManager>(source);
             auto n = parseInteger(arg);
             if (!gm || !n) return false;
             gm->EndingByChoice(static_cast<int>(*n));
             return true;
         }},
    };
    return table;
}

}  // namespace

// The result is also false when the name is known but its target is not found or its argument is
// refused.
bool runNamedCall(Component& source, const std::string& call) {
    std::string name = call, arg;
    // Cuts at the first '(' and requires ')' as the last character, so an argument may contain
    // parentheses itself: "Object.Show(A (1))" gives the path "A (1)". Without a closing ')' the
    // text stays whole, matches no key and returns false.
    if (auto open = call.find('('); open != std::string::npos && call.back() == ')') {
        name = call.substr(0, open);
        // The 2 stands for the two parentheses. "GameManager.EndingByChoice(2)" has 29 characters
        // with '(' at 26, so one character is taken from 27: "2". For "GameManager.Skip()" the
        // length is 0 and the argument is empty.
        arg = call.substr(open + 1, call.size() - open - 2);
    }
    auto it = calls().find(name);
    if (it == calls().end()) return false;
    return it->second(source, arg);
}

}  // namespace app
