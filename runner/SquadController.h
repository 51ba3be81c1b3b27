// The squad of followers behind the bride on squad levels. Until the followers themselves are
// built, the controller only keeps the size it was asked for.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"

class SquadController : public engine::Component {
public:
    bool canFollow = true;
    int requestedCount = 0;

    void reflect(engine::Reflector& r) override { r.field("canFollow", canFollow); }
    void UpdateSquadCount(int n) { requestedCount = n; }
    void ResetSquad() { requestedCount = 0; }
    void GoToFinal() {}
    void ManualUpdate() {}
    void UpdateAnim(const std::string&, bool) {}
    void FollowAgain() { canFollow = true; }
};
