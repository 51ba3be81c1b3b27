// One game session: the world the game runs in, with every folder's component types registered,
// the game's process-wide statics back at their launch values and the game's facades (saved data,
// analytics, ads, vibration) bound to the world's services. The app and the test fixtures both
// run the game inside one; ending it destroys the world first, while its objects can still reach
// those services, then unbinds them and resets the statics again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/World.h"

// Registers the engine's and every game folder's component types.
void registerGameTypes(engine::TypeRegistry& types);

class GameSession {
public:
    // `setUp` runs on the new world before the facades are bound to it, so the app can choose the
    // content root, the durable store and the analytics service first.
    explicit GameSession(uint64_t seed = 1, const std::function<void(engine::World&)>& setUp = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::World& world() { return *worldPtr; }

private:
    void bindServices();

    std::unique_ptr<engine::World> worldPtr;
};
