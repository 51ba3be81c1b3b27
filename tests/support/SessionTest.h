// A test fixture running each test inside its own game session: a fresh world with every type
// registered, the game's statics at their launch values and the saved data, analytics, ads and
// vibration facades bound to that world.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "session/GameSession.h"

class SessionTest : public ::testing::Test {
protected:
    // Ends the running session, if any, and starts a new one.
    void startSession(uint64_t seed);
    void endSession();
    void TearDown() override { endSession(); }
    // How many platform events of `kind` the session sent whose fields contain `fragment`.
    int platformEvents(const std::string& kind, const std::string& fragment = "") const;

    std::unique_ptr<GameSession> session;
    engine::World* world = nullptr;
};
