// One running game: a game session with the content root, the durable store, the platform
// services and the first scene. Shared by play, scenarios and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Resources.h"
#include "engine/World.h"
#include "session/GameSession.h"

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
    // Runs on the world just before it is taken down, a failed launch included, so that whatever
    // `prepare` attached lets go while the world is still whole.
    std::function<void(engine::World&)> release;
    // Content files parsed by the games before this one, for a tool that starts many in turn.
    std::shared_ptr<engine::ParsedContent> parsedContent;
};

class Game {
public:
    // Null with `error` set when the content root or the first scene cannot be used.
    static std::unique_ptr<Game> create(const GameOptions& options, std::string& error);
    ~Game();

    engine::World& world() { return session->world(); }
    // One frame; what the store has to tell the player afterwards (progress restored from its
    // backup, saving that does not work) is shown as a long toast.
    void step(float frameSeconds);

private:
    Game() = default;
    std::function<void(engine::World&)> release;
    std::unique_ptr<GameSession> session;
};

}  // namespace app
