// One running game: a world with every engine and game type registered, the content root, the
// durable store, the platform services and the first scene. Shared by play, scenarios and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/World.h"

namespace app {

struct GameOptions {
    std::string contentRoot;
    std::string dataDir;  // where the store lives; empty: keep the store in memory
    uint64_t seed = 1;
    std::string startScene;  // empty: the first scene of the build list
    int screenWidth = 1080, screenHeight = 1920;
    // Runs on the new world once its store is bound, before any content is built, so that a tool
    // (the scenario runner) can set up the platform's fakes and listen from the first line on.
    std::function<void(engine::World&)> prepare;
};

class Game {
public:
    // Null with `error` set when the content root or the first scene cannot be used.
    static std::unique_ptr<Game> create(const GameOptions& options, std::string& error);
    ~Game();

    engine::World& world() { return *worldPtr; }
    void step(float frameSeconds) { worldPtr->step(frameSeconds); }

private:
    Game() = default;
    std::unique_ptr<engine::World> worldPtr;
};

// Statics of the game that live as long as a process; a relaunch in the same process starts them
// afresh, as a new process would.
void resetProcessStatics();

}  // namespace app
