// A headless player. It looks at the track ahead as a player's eyes would (which items stand
// where, and what they are worth) and steers only by moving a finger on the drag surface.
#pragma once

#include <string>

#include "engine/Math.h"
#include "engine/World.h"

namespace app {

enum class BotKind { Greedy, Idle };

class Bot {
public:
    Bot(engine::World& world, BotKind kind) : world(world), kind(kind) {}

    // Presses the drag surface once to start the run.
    void startRun();
    // One frame of play: looks ahead and moves the finger.
    void frame();
    // Lifts the finger (between levels).
    void release();

    // The lateral position the bot steers for, for tests and tools.
    float targetX() const { return target; }

private:
    float chooseTarget(float runnerX, float runnerZ) const;
    engine::Vec2 screenPoint(float fx, float fy) const;

    engine::World& world;
    BotKind kind;
    bool down = false;
    engine::Vec2 finger;
    float target = 0;
};

}  // namespace app
