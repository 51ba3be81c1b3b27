// A game on its own content, started at one level of the Default list, for the endings' tests:
// frames of fixed length, waits on a condition, and the log lines written since the launch.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "session/Game.h"
#include "shared/GameData.h"
#include "tests/support/ShippedGame.h"

class ContentLevel {
public:
    static constexpr float kFrame = 0.02f;

    // Null game with `error` set when the content cannot be launched.
    bool launch(int levelIndex, std::string& error) {
        game.reset();
        app::GameOptions options = test_support::shippedGameOptions();
        options.prepare = [levelIndex](engine::World& w) {
            w.store().setInt("LevelNo", levelIndex);
            w.store().setInt("VisibleLevelId", levelIndex);
        };
        game = app::Game::create(options, error);
        if (!game) return false;
        logged.clear();
        world().log().addListener([this](const engine::LogLine& l) { logged.push_back(l.text); });
        frames(3);
        return GameManager::instane.get() != nullptr;
    }
    void close() { game.reset(); }

    engine::World& world() { return game->world(); }
    GameManager* gm() const { return GameManager::instane.get(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game->step(kFrame);
    }
    void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }
    // Game seconds until the condition holds; -1 after `limit` seconds.
    float timeUntil(const std::function<bool()>& condition, float limit = 40) {
        float start = world().time().time();
        while (!condition()) {
            if (world().time().time() - start > limit) return -1;
            frames(1);
        }
        return world().time().time() - start;
    }
    bool logs(const std::string& line) const { return std::find(logged.begin(), logged.end(), line) != logged.end(); }
    bool result() const {
        GameManager* g = gm();
        auto shown = [](const engine::Ref<engine::Object>& o) { return o && o->activeInHierarchy(); };
        return g && (shown(g->CompleteScreen) || shown(g->FailScreen) || shown(g->ReviveScreen));
    }

    std::vector<std::string> logged;

private:
    std::unique_ptr<app::Game> game;
};

// A test on one level of the shipped content whose ending is of a given kind: the game manager and
// the bride, ready at the level's start.
class EndingLevelTest : public ::testing::Test, protected ContentLevel {
protected:
    void TearDown() override { close(); }

    // Starts the level afresh; a level of another ending fails the test.
    void launchLevel(int levelIndex, GameEnding ending) {
        std::string error;
        ASSERT_TRUE(ContentLevel::launch(levelIndex, error)) << error;
        gm = GameManager::instane.get();
        ASSERT_EQ(gm->Ending, ending) << "level index " << levelIndex;
        bride = PlayerMovement::of(gm);
        ASSERT_NE(bride, nullptr);
    }
    static bool shown(const engine::Ref<engine::Object>& o) { return o && o->activeInHierarchy(); }

    GameManager* gm = nullptr;
    PlayerMovement* bride = nullptr;
};
