// The greedy bot playing a whole session in a window or a page, for watching: it starts each run,
// steers, and leads on from the result panels after a moment, as a player watching it would expect.
#pragma once

#include <memory>
#include <string>

#include "engine/Handle.h"
#include "engine/World.h"

class GameManager;

namespace app {

class Bot;

class BotDriver {
public:
    explicit BotDriver(engine::World& world);
    ~BotDriver();
    // Before each frame: the bot's presses and steering for it.
    void beforeFrame();
    // Levels the bot saw start so far.
    int levelsStarted() const { return levels; }

private:
    bool click(const std::string& call);
    bool leaveResult();

    engine::World& world;
    engine::Ref<GameManager> level;
    std::unique_ptr<Bot> bot;
    bool started = false, leaving = false, revivedBefore = false;
    double levelStart = 0, resultSince = -1, leftAt = 0;
    int levels = 0;
};

}  // namespace app
