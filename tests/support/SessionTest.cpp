/*
 * Keeps `world` in step with the session that owns it: the old session ends before a new one is
 * built, and the pointer is cleared first.
 */
#include "tests/support/SessionTest.h"

#include "engine/Device.h"
#include "engine/World.h"

void SessionTest::startSession(uint64_t seed) {
    endSession();
    session = std::make_unique<GameSession>(seed);
    world = &session->world();
}

void SessionTest::endSession() {
    world = nullptr;
    session.reset();
}

// An empty fragment matches every event of the kind.
int SessionTest::platformEvents(const std::string& kind, const std::string& fragment) const {
    int n = 0;
    for (auto& e : world->system<engine::Platform>().events().events())
        if (e.kind == kind && e.fields.dump().find(fragment) != std::string::npos) ++n;
    return n;
}
