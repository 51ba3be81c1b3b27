// The bride's scripted sequences on the track's obstacles.
#include "engine/World.h"
#include "runner/PlayerMovement.h"

using namespace engine;

Routine PlayerMovement::WallToJump() {
    isFalling = true;
    co_await wait(0.6f);
    isFalling = false;
}
