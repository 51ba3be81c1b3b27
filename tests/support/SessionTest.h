// A test fixture running each test inside its own game session: a fresh world with every type
// registered, the game's statics at their launch values and the saved data, analytics, ads and
// vibration facades bound to that world.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "session/GameSession.h"

class SessionTest : public ::testing::Test {
protected:
    // Ends the running session, if any, and starts a new one.
    void startSession(uint64_t seed);
    void endSession();
    void TearDown() override { endSession(); }

    std::unique_ptr<GameSession> session;
    engine::World* world = nullptr;
};
