// The pet that runs behind the bride in every level once the player owns one: it is dressed from
// the stored pet number and outfit level, plays its own sound, and chases a point that moves with
// her by setting its body's velocity each physics step.
#pragma once

#include "engine/Physics.h"
#include "runner/PetModels.h"

class PetFollower : public PetModels {
public:
    // Shared by every follower: false while one is being set up, true once set-up succeeded.
    static bool Following;

    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Object> HeartPar;

    // The chase: velocity per metre of distance to the target, per second of the step.
    static constexpr float kChase = 54.0f * 4.8f;
    static constexpr float kTurn = 10.0f;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void fixedUpdate() override;

    // Chooses and dresses the model from the store; false when an index is outside its table.
    bool Pet_Update();
};
