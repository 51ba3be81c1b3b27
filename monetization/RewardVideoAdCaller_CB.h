// A named rewarded placement, and the component that asks the ad facade for it; on a reward every
// operation content wired to OnWatchVideoSuccess runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Operations.h"
#include "engine/Reflect.h"

class RewardEvent {
public:
    enum class RewardPurpose {
        Others = 0,
        WelcomeBack = 1,
        SpecialGift = 2,
        DailyReward = 3,
        TimerGift = 4,
        ChestBox = 5,
        Shop = 6,
        LevelComplete = 7,
        LevelFail = 8,
        Revive = 9,
        Gameplay = 10,
        AdoptPet = 11,
        Magnet = 12
    };

    RewardPurpose _RewardPurpose = RewardPurpose::Others;
    std::string RewardName;

    // "<purpose> : <name>", or nothing when the name is empty.
    std::optional<std::string> GetPlacement() const;
    void reflect(engine::Reflector& r);
};

template <>
struct engine::EnumNames<RewardEvent::RewardPurpose> {
    static const std::vector<std::pair<RewardEvent::RewardPurpose, const char*>>& list();
};

class RewardVideoAdCaller_CB : public engine::Component {
public:
    RewardEvent _RewardEvent;
    // Operations named as buttons name them ("GameManager.Revive"), run when the reward is earned.
    std::vector<engine::OperationCall> OnWatchVideoSuccess;

    void reflect(engine::Reflector& r) override;
    void CallRewardedVideo();
};
