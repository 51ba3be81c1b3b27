// The pet pickup on the track: the first pet ever met (the cat) is free; afterwards the pickup
// shows the pet the player does not own, and taking it costs a rewarded video and swaps the owned
// pet between the cat and the dog. Either way the follower appears behind the bride at once.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"
#include "monetization/RewardVideoAdCaller_CB.h"

class PetsCol : public engine::Component {
public:
    std::vector<engine::Ref<engine::Object>> Pets;
    bool onetime = true;
    engine::Ref<RewardVideoAdCaller_CB> _RewardVideoAdCaller_CB;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onTriggerEnter(engine::Collider& other) override;

    void OnReward();

private:
    // The follower behind the bride: spawned when the level had none (no pet owned at its reset).
    void showFollower();
};
