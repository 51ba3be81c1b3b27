// The game on the content it ships with, started at the run scene, for the tests that check what a
// player gets: the options (a test adds what it prepares first) and a launch whose failure fails
// the test with the reason.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/Game.h"

namespace test_support {

inline app::GameOptions shippedGameOptions() {
    app::GameOptions options;
    options.contentRoot = AISLE_SOURCE_DIR "/content";
    options.startScene = "GamePlay";
    return options;
}

// Null when the content cannot be launched, after failing the test with the reason.
inline std::unique_ptr<app::Game> launchShippedGame(const app::GameOptions& options = shippedGameOptions()) {
    std::string error;
    auto game = app::Game::create(options, error);
    EXPECT_TRUE(game) << error;
    return game;
}

}  // namespace test_support
