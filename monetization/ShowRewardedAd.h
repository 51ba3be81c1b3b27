// A rewarded button kept for content that still carries it: its click does nothing and its event
// lists never run; rewarded buttons use RewardedAdAdapter or RewardVideoAdCaller_CB instead.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Operations.h"
#include "engine/Reflect.h"

class ShowRewardedAd : public engine::Component {
public:
    std::vector<engine::OperationCall> OnRewarded, OnFail;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

private:
    bool listening = false;
};
