// The content loader on any text: parsed as an object-tree file and built into a live world with
// every game type registered, then one frame is run, as a scene of the game would be.
#include "engine/Content.h"
#include "engine/World.h"
#include "fuzz/FuzzSupport.h"
#include "session/GameSession.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ContentErrors errors;
    auto tree = parseContent(fuzz::text(data, size), "fuzz.json", errors);
    if (!tree || !checkObjectTreeShape(*tree, "fuzz.json", errors)) return 0;
    GameSession session(1);
    World& world = session.world();
    buildObjectTree(world, *tree, "fuzz.json", errors);
    world.step(1.0f / 30.0f);
    writeObjectTree({});
    return 0;
}
