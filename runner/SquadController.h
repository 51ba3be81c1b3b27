// The squad of followers behind the bride on squad levels: as many of them join as the score
// allows, they keep up with her while she runs, stand while she stumbles, glide back onto her after
// a stop, and take their places at the altar when the level finishes.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "flow/GameManager.h"
#include "flow/RunRoles.h"
#include "runner/SquadPlayer.h"

class SquadController : public SquadRole {
public:
    // The squad the live level controller runs, when it runs this kind of squad.
    static SquadController* of(const GameManager* gm) {
        return gm ? dynamic_cast<SquadController*>(gm->Squad.get()) : nullptr;
    }

    // In the template the followers' templates, in joining order; after a reset the spawned copies.
    std::vector<engine::Ref<SquadPlayer>> SquadPlayers;
    bool canFollow = true;
    engine::Ref<engine::Rigidbody> rb;
    engine::Vec3 offset;
    // The size last asked for, before clamping to the followers there are.
    int requestedCount = 0;

    static constexpr float kCatchUpSeconds = 1.0f;

    void reflect(engine::Reflector& r) override;

    void ResetSquad() override;
    void ManualUpdate();
    void UpdateSquadCount(int count) override;
    void UpdateAnim(const std::string& anim, bool action);
    void UpdateSquadRotate(bool action);
    void FollowAgain();
    void GoToFinal() override;

    // Followers in the group now.
    int followingCount() const;

private:
    static bool levelHasSquad();
    engine::Routine CatchUp();
    engine::RoutineHandle catchUp;
    std::vector<engine::Ref<SquadPlayer>> templates;
};
