#include "tests/support/SessionTest.h"

void SessionTest::startSession(uint64_t seed) {
    endSession();
    session = std::make_unique<GameSession>(seed);
    world = &session->world();
}

void SessionTest::endSession() {
    world = nullptr;
    session.reset();
}
