// A headless player. It looks at the track ahead as a player's eyes would (which items stand
// where, and what they are worth) and steers only by moving a finger on the drag surface.
#pragma once

#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/World.h"

class Pickable;
class BreakableGlass;
class HurdlePlayer;
class PetsCol;

namespace app {

enum class BotKind { Greedy, Idle };

class Bot {
public:
    // A bot that takes magnets steers for them; one that does not steers round them.
    Bot(engine::World& world, BotKind kind, bool takeMagnets = true);
    ~Bot();

    // Presses the drag surface once to start the run.
    void startRun();
    // One frame of play: looks ahead and moves the finger.
    void frame();
    // Lifts the finger (between levels).
    void release();

    // The lateral position the bot steers for, for tests and tools.
    float targetX() const { return target; }

private:
    template <class T>
    class Shelf;

    float chooseTarget(float runnerX, float runnerZ) const;
    engine::Vec2 screenPoint(float fx, float fy) const;

    engine::World& world;
    BotKind kind;
    bool takeMagnets;
    bool down = false;
    engine::Vec2 finger;
    float target = 0;
    std::unique_ptr<Shelf<Pickable>> pickables;
    std::unique_ptr<Shelf<BreakableGlass>> glasses;
    std::unique_ptr<Shelf<HurdlePlayer>> guests;
    std::unique_ptr<Shelf<PetsCol>> pets;
};

}  // namespace app
