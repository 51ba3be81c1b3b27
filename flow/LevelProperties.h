// The descriptor on each level root: how the level is judged and ends, its colours and words, where
// the bride starts, and the track content that is loaded for it when the level is prepared.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "shared/SharedTypes.h"

class LevelProperties : public engine::Component {
public:
    enum class EndingBasedOn { Confidance = 0, Fat = 1 };

    engine::Ref<engine::Transform> StartPosition;
    engine::Color FloorColor = engine::Color::white();
    engine::Color diamondColor = engine::Color::white();
    std::vector<std::string> List;
    EndingBasedOn LevelType = EndingBasedOn::Confidance;
    GameEnding EndingStyle = GameEnding::Wedding;
    bool haveSquad = true;
    std::string Path;
    engine::Ref<engine::Object> obj;

    void reflect(engine::Reflector& r) override;

    // Reloads the level's track content: the old copy goes at once, the new one arrives from an
    // asynchronous load while the main menu is shown.
    void Reset();
    void remove();
    void Action() {}

    // True once the content of the latest Reset has been spawned (or failed to load).
    bool contentReady() const { return !loading.running(); }

private:
    engine::Routine LoadContent();
    engine::RoutineHandle loading;
};

template <>
struct engine::EnumNames<LevelProperties::EndingBasedOn> {
    static const std::vector<std::pair<LevelProperties::EndingBasedOn, const char*>>& list();
};
