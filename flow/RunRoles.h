// What the level controller asks of the run's parts that live in the folders above it: the bride,
// her squad, the run camera's rig and the stairs ending. Those components derive from these roles,
// so the controller (and the panels and outfit code that reach the bride through it) never depend
// on the runner or the endings; the runner and the endings depend on the controller instead.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "flow/LevelProperties.h"

namespace engine {
class Transform;
}

// The bride as the run sees her: how confident and how fat she is, and the sequences the
// controller, the outfit applier and the redress panel start.
class BrideRole : public engine::Component {
public:
    float Confidence = 0;
    float FatLevel = 0.5f;

    virtual void Reset() = 0;
    virtual void OnStartMoving() = 0;
    virtual void logFatLevel() = 0;
    virtual void flipPlayer(float score) = 0;
    virtual void FinishMove() = 0;
    virtual void FinishMove2() = 0;
    virtual void KissAnyWay() = 0;
    virtual void MonsterChasing(engine::Transform* FightPoint, engine::Transform* Monster) = 0;
    // The monster finale, started by the monster scenery when she reaches it.
    virtual void MontserFinish() = 0;
    virtual void TikTokVideo() = 0;
    virtual void InstaPhoto() = 0;
    // The crown her outfit shows for the whole part of the score.
    virtual void wearCrown(int crown) = 0;
    // The length of a walk along points, from index `from` to index `to` (0 when from >= to).
    virtual float findDistance(const std::vector<engine::Ref<engine::Transform>>& points, int from, int to) const = 0;
    // Which reading the bar over her head shows.
    virtual void SwitchBar(LevelProperties::EndingBasedOn type) = 0;
};

class SquadRole : public engine::Component {
public:
    virtual void UpdateSquadCount(int n) = 0;
    virtual void ResetSquad() = 0;
    virtual void GoToFinal() = 0;
};

class StepBackRole : public engine::Component {
public:
    virtual void SetpBack(float steps) = 0;
};

class StairsRole : public engine::Component {
public:
    virtual void StairsMove() = 0;
    // After the redress screen: the climb with the confidence she has then.
    virtual void StairsMove2() = 0;
    virtual void Reset() = 0;
    virtual void EndingByChoice(int num) = 0;
};

// Waypoints laid out in a level or a scenery (a detour, a flight of stairs), walked in order.
class PathRole : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> points;
};

// A panel a completed level may show before the next level (the dress boost); once it opens, it
// moves on to the next level itself.
class BetweenLevelsRole : public engine::Component {
public:
    // Shows the panel and returns true, or returns false when it does not open after this level.
    virtual bool OpenBetweenLevels() = 0;
};
