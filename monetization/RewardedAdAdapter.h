// A button's rewarded video under a placement the designer names; its reward runs the wired
// operations.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Operations.h"
#include "engine/Reflect.h"

class RewardedAdAdapter : public engine::Component {
public:
    std::string PlacementName;
    std::vector<engine::OperationCall> OnRewardComplete;

    void reflect(engine::Reflector& r) override;
    void CallRewardedAd();
};
