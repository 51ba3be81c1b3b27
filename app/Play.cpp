#include "app/Play.h"

#include <cstdio>
#include <functional>
#include <sstream>

#include "app/Args.h"
#include "app/Bot.h"
#include "app/Game.h"
#include "app/Paths.h"
#include "engine/Input.h"
#include "engine/Scenes.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"

using namespace engine;

namespace app {

namespace {

const std::vector<OptionSpec>& playOptions() {
    static const std::vector<OptionSpec> optionList{
        {"headless", false, "play without a window: a bot plays and each level is reported"},
        {"levels", true, "number of levels to play (default 3)"},
        {"seed", true, "seed of the random source (default 1)"},
        {"data", true, "directory of the saved progress (default $XDG_DATA_HOME/aisle)"},
        {"content", true, "content directory (default: found next to the executable)"},
        {"frame", true, "frame time in seconds (default 1/60)"},
        {"bot", true, "who plays headless: greedy (reads the track and steers) or idle (never steers)"},
        {"help", false, "show this help"},
    };
    return optionList;
}

constexpr double kLevelTimeout = 600.0;  // game seconds before a level counts as stuck

struct Session {
    Game& game;
    float frame;
    double levelStart = 0;

    World& world() { return game.world(); }
    double now() { return world().time().unscaledTime(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game.step(frame);
    }
    // Steps until the condition holds; false when the time ran out.
    bool until(const std::function<bool()>& condition, double seconds) {
        double end = now() + seconds;
        while (!condition()) {
            if (now() > end) return false;
            game.step(frame);
        }
        return true;
    }
    GameManager* gm() { return GameManager::instane.get(); }
    bool shown(const Ref<Object>& o) { return o && o->activeInHierarchy(); }
    // Clicks the shown button wired to `call`, as a tap on it would.
    bool click(const std::string& call) {
        for (auto* b : world().findObjectsOfType<Button>())
            for (auto& c : b->onClickCalls)
                if (c == call) return world().system<UISystem>().clickButton(*b);
        return false;
    }
};

std::string themeName(GameManager& gm) { return enumName(gm.SelectedTheme); }
int shownLevelNumber(GameManager& gm) {
    switch (gm.SelectedTheme) {
        case GameManager::GameTheme::Chinese:
            return GameData::ChineseVisibleLevelId() + 1;
        case GameManager::GameTheme::Indian:
            return GameData::IndianVisibleLevelId() + 1;
        default:
            return GameData::VisibleLevelId() + 1;
    }
}

}  // namespace

std::string playHelp() {
    return "usage: aisle play [options]\n\nPlays the game. With --headless a bot plays from the gameplay scene and\n"
           "prints one line per level: theme, level number, ending, result, diamonds, game time.\n\noptions:\n" +
           formatOptions(playOptions());
}

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    auto parsed = parseArgs(args, playOptions(), error);
    if (!parsed) {
        err << "aisle play: " << error << "\n" << playHelp();
        return 2;
    }
    if (parsed->has("help")) {
        out << playHelp();
        return 0;
    }
    if (!parsed->positional.empty()) {
        err << "aisle play: unexpected argument \"" << parsed->positional.front() << "\"\n";
        return 2;
    }
    auto levels = parseInteger(parsed->get("levels", "3"));
    if (!levels || *levels < 1 || *levels > 10000) {
        err << "aisle play: --levels must be a whole number from 1 to 10000\n";
        return 2;
    }
    auto seed = parseInteger(parsed->get("seed", "1"));
    if (!seed || *seed < 0) {
        err << "aisle play: --seed must be a whole number, 0 or more\n";
        return 2;
    }
    auto frame = parseNumber(parsed->get("frame", "0.0166666667"));
    if (!frame || *frame <= 0 || *frame > 0.25) {
        err << "aisle play: --frame must be a number of seconds above 0 and at most 0.25\n";
        return 2;
    }
    std::string botName = parsed->get("bot", "greedy");
    if (botName != "greedy" && botName != "idle") {
        err << "aisle play: --bot must be greedy or idle, not \"" << botName << "\"\n";
        return 2;
    }
    if (!parsed->has("headless")) {
        err << "aisle play: this build has no window yet; run with --headless\n";
        return 2;
    }

    GameOptions options;
    if (parsed->has("content")) {
        options.contentRoot = parsed->get("content");
    } else if (auto found = findContentRoot(executableDir())) {
        options.contentRoot = *found;
    } else {
        err << "aisle play: no content directory found next to the executable; give --content DIR\n";
        return 2;
    }
    options.dataDir = parsed->has("data") ? parsed->get("data") : defaultDataDir();
    options.seed = static_cast<uint64_t>(*seed);
    options.startScene = "GamePlay";

    auto game = Game::create(options, error);
    if (!game) {
        err << "aisle play: " << error << "\n";
        return 1;
    }
    Session s{*game, static_cast<float>(*frame)};

    for (long long level = 0; level < *levels; ++level) {
        s.frames(2);  // the level's content arrives during the first frames
        GameManager* gm = s.gm();
        if (!gm) {
            err << "aisle play: the gameplay scene has no level controller\n";
            return 1;
        }
        std::string theme = themeName(*gm);
        int number = shownLevelNumber(*gm);
        std::string ending = enumName(gm->Ending);
        double start = s.now();
        Bot bot(s.world(), botName == "idle" ? BotKind::Idle : BotKind::Greedy);
        bot.startRun();
        s.frames(1);
        bool started = s.until([&] { return s.gm() && s.gm()->CanMove; }, 5);
        std::string result = "stuck";
        float bestScore = 0;
        if (started) {
            double end = s.now() + kLevelTimeout;
            while (s.now() < end) {
                GameManager* g = s.gm();
                if (!g) break;
                if (s.shown(g->CompleteScreen)) {
                    result = "complete";
                    break;
                }
                if (s.shown(g->FailScreen) || s.shown(g->ReviveScreen)) {
                    result = "fail";
                    break;
                }
                bestScore = g->score;
                bot.frame();
                s.frames(1);
            }
        }
        bot.release();
        if (GameManager* g = s.gm(); g && result == "fail" && g->FailReason_txt && !g->FailReason_txt->text.empty())
            result += " (" + g->FailReason_txt->text + ")";
        char line[256];
        std::snprintf(line, sizeof line,
                      "level %lld: theme=%s level=%d ending=%s result=%s score=%.1f diamonds=%d time=%.2fs", level + 1,
                      theme.c_str(), number, ending.c_str(), result.c_str(), bestScore, GameData::Temp_Coins,
                      s.now() - start);
        out << line << "\n";
        if (result == "stuck") return 1;
        bool left = result == "complete" ? s.click("GameManager.Next")
                                         : s.click("GameManager.FailRestart") || s.click("GameManager.Skip");
        if (!left) {
            err << "aisle play: no button leads on from the result panel\n";
            return 1;
        }
        s.frames(1);  // the reload happens at the end of this frame
    }
    return 0;
}

}  // namespace app
