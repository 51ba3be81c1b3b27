/*
 * Requests a rewarded video for a placement built from a purpose and a name, and runs the wired
 * operations when the reward callback fires. RewardEvent builds the placement text from the
 * purpose names listed here, and CallRewardedVideo passes it to the ads manager together with the
 * callback. Without a manager the request is dropped.
 */
#include "monetization/RewardVideoAdCaller_CB.h"

#include "engine/UI.h"
#include "engine/World.h"
#include "monetization/AdsManager.h"

using namespace engine;

// Built on the first call and shared afterwards. These strings also become the first half of each
// placement, so renaming one changes the placement sent with the request.
const std::vector<std::pair<RewardEvent::RewardPurpose, const char*>>& EnumNames<RewardEvent::RewardPurpose>::list() {
    using P = RewardEvent::RewardPurpose;
    static const std::vector<std::pair<P, const char*>> names{{P::Others, "Others"},
                                                              {P::WelcomeBack, "WelcomeBack"},
                                                              {P::SpecialGift, "SpecialGift"},
                                                              {P::DailyReward, "DailyReward"},
                                                              {P::TimerGift, "TimerGift"},
                                                              {P::ChestBox, "ChestBox"},
                                                              {P::Shop, "Shop"},
                                                              {P::LevelComplete, "LevelComplete"},
                                                              {P::LevelFail, "LevelFail"},
                                                              {P::Revive, "Revive"},
                                                              {P::Gameplay, "Gameplay"},
                                                              {P::AdoptPet, "AdoptPet"},
                                                              {P::Magnet, "Magnet"}};
    return names;
}

std::optional<std::string> RewardEvent::GetPlacement() const {
    // The purpose alone does not make a placement. Revive with the name "Continue" gives "Revive :
    // Continue", while an empty name gives nothing.
    if (RewardName.empty()) return std::nullopt;
    return std::string(enumName(_RewardPurpose)) + " : " + RewardName;
}

void RewardEvent::reflect(Reflector& r) {
    r.field("_RewardPurpose", _RewardPurpose);
    r.field("RewardName", RewardName);
}

void RewardVideoAdCaller_CB::reflect(Reflector& r) {
    r.field("_RewardEvent", _RewardEvent);
    r.field("OnWatchVideoSuccess", OnWatchVideoSuccess);
    r.operation("CallRewardedVideo", this, &RewardVideoAdCaller_CB::CallRewardedVideo);
}

void RewardVideoAdCaller_CB::CallRewardedVideo() {
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) return;
    // The callback uses this component, hence the whileAlive wrapper. A missing placement is sent
    // as an empty string.
    ads->ShowRewarded(whileAlive(this, [this] { world().system<UISystem>().runCalls(*this, OnWatchVideoSuccess); }),
                      _RewardEvent.GetPlacement().value_or(""));
}
