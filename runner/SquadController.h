// The squad of followers behind the bride on squad levels. Until the followers themselves are
// built, the controller only keeps the size it was asked for.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "flow/GameManager.h"
#include "flow/RunRoles.h"

class SquadController : public SquadRole {
public:
    // The squad the live level controller runs, when it runs this kind of squad.
    static SquadController* of(const GameManager* gm) {
        return gm ? dynamic_cast<SquadController*>(gm->Squad.get()) : nullptr;
    }

    bool canFollow = true;
    int requestedCount = 0;

    void reflect(engine::Reflector& r) override { r.field("canFollow", canFollow); }
    void UpdateSquadCount(int n) override { requestedCount = n; }
    void ResetSquad() override { requestedCount = 0; }
    void GoToFinal() override {}
    void ManualUpdate() {}
    void UpdateAnim(const std::string&, bool) {}
    void FollowAgain() { canFollow = true; }
};
