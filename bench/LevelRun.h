// A real level played headless by the greedy bot, as `aisle play --headless` plays it: the game is
// launched from the splash (accepting the privacy policy), the bot starts the run and steers until
// a result panel shows. Shared by the benchmarks that time whole levels and single frames.
#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/Bot.h"
#include "app/Paths.h"
#include "engine/Ads.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/SplashPolicyPanel.h"
#include "session/Game.h"

namespace bench {

constexpr float kFrame = 1.0f / 60.0f;

class LevelRun {
public:
    // Launches a fresh game (progress kept in memory) and starts the first level's run.
    explicit LevelRun(uint64_t seed = 3) {
        auto root = app::findContentRoot(app::executableDir());
        if (!root) throw std::runtime_error("no content directory found next to the executable");
        app::GameOptions options;
        options.contentRoot = *root;
        options.seed = seed;
        std::string error;
        game = app::Game::create(options, error);
        if (!game) throw std::runtime_error(error);
        world().system<engine::AdNetworks>().setAutoClose(true);
        if (!until([this] { return arrived(); }, 60)) throw std::runtime_error("the splash did not hand over");
        frames(2);  // the level's content arrives during the first frames
        until([this] { return !world().system<engine::AdNetworks>().showing().has_value(); }, 30);
        bot = std::make_unique<app::Bot>(world(), app::BotKind::Greedy);
        bot->startRun();
        frames(1);
        if (!until([] { return GameManager::instane && GameManager::instane->CanMove; }, 5))
            throw std::runtime_error("the run did not start");
    }

    engine::World& world() { return game->world(); }
    // The run goes on until a result panel shows.
    bool running() {
        GameManager* gm = GameManager::instane.get();
        if (!gm) return false;
        for (auto* panel : {&gm->CompleteScreen, &gm->FailScreen, &gm->ReviveScreen})
            if (*panel && (*panel)->activeInHierarchy()) return false;
        return true;
    }
    // One frame of play; the bot's and the game's wall-clock time are added up separately.
    void playFrame() {
        auto t0 = std::chrono::steady_clock::now();
        bot->frame();
        auto t1 = std::chrono::steady_clock::now();
        game->step(kFrame);
        auto t2 = std::chrono::steady_clock::now();
        botSeconds += std::chrono::duration<double>(t1 - t0).count();
        gameSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++played;
    }
    size_t objectCount() { return world().allObjects().size(); }

    double botSeconds = 0, gameSeconds = 0;
    long long played = 0;

private:
    bool arrived() {
        if (world().activeScene().name() == "GamePlay") return true;
        if (auto* panel = world().findObjectOfType<SplashPolicyPanel>())
            if (panel->m_AcceptBtn) world().system<engine::UISystem>().clickButton(*panel->m_AcceptBtn);
        return false;
    }
    template <class Condition>
    bool until(Condition condition, double seconds) {
        double end = world().time().unscaledTime() + seconds;
        while (!condition()) {
            if (world().time().unscaledTime() > end) return false;
            game->step(kFrame);
        }
        return true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game->step(kFrame);
    }

    std::unique_ptr<app::Game> game;
    std::unique_ptr<app::Bot> bot;
};

}  // namespace bench
