#include "app/Play.h"

#include <cstdio>
#include <functional>
#include <sstream>

#include "app/Args.h"
#include "app/Bot.h"
#include "app/Paths.h"
#include "app/WindowPlay.h"
#include "engine/Ads.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Scenes.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "flow/SplashPolicyPanel.h"
#include "meta/ChestBoxController.h"
#include "meta/CompletePanel.h"
#include "meta/MultiRewardOnVideo.h"
#include "session/Game.h"
#include "shared/GameData.h"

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

constexpr double kLaunchTimeout = 60.0;   // game seconds for the splash to hand over
constexpr double kLevelTimeout = 600.0;   // game seconds before a level counts as stuck
constexpr double kPanelTimeout = 60.0;    // game seconds for a result panel to lead on
constexpr double kRewardPatience = 12.0;  // how long the bot waits for a video's reward

// One running game seen from the player's seat: frames go by, ads come and go, buttons are pressed.
struct Session {
    Session(Game& game, float frame) : game(game), frame(frame) {
        sceneListener = world().system<SceneManager>().addSceneLoaded([this](Scene&) { ++scenesLoaded; });
    }
    ~Session() { world().system<SceneManager>().removeSceneLoaded(sceneListener); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Game& game;
    float frame;
    std::vector<std::string> adsShown;
    int rewards = 0;
    int scenesLoaded = 0;
    int sceneListener = 0;

    World& world() { return game.world(); }
    double now() { return world().time().unscaledTime(); }
    void step() {
        game.step(frame);
        collectAds();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    // Steps until the condition holds; false when the time ran out.
    bool until(const std::function<bool()>& condition, double seconds) {
        double end = now() + seconds;
        while (!condition()) {
            if (now() > end) return false;
            step();
        }
        return true;
    }
    // The ads the game showed, taken from the platform's event list as they happen.
    void collectAds() {
        for (auto& e : world().system<Platform>().events().take()) {
            if (e.kind == "reward") ++rewards;
            if (e.kind != "interstitial" && e.kind != "rewarded" && e.kind != "app_open") continue;
            if (!e.fields.is_object() || !e.fields.value("shown", false)) continue;
            std::string placement = e.fields.value("placement", "");
            std::string compact;
            for (char c : placement)
                if (c != ' ') compact += c;
            adsShown.push_back(e.kind + (compact.empty() ? "" : ":" + compact));
        }
    }
    std::string takeAds() {
        std::string list;
        for (auto& a : adsShown) list += (list.empty() ? "" : ",") + a;
        adsShown.clear();
        return list.empty() ? "none" : list;
    }
    bool adOnScreen() { return world().system<AdNetworks>().showing().has_value(); }
    GameManager* gm() { return GameManager::instane.get(); }
    bool shown(const Ref<Object>& o) { return o && o->activeInHierarchy(); }
    // Clicks the shown button wired to `call`, as a tap on it would.
    bool click(const std::string& call) { return world().system<UISystem>().clickButtonWiredTo(call); }
    // Steps until a scene load after the `loadsBefore`-th has prepared a new level controller.
    bool untilNewLevel(int loadsBefore, double seconds) {
        return until([this, loadsBefore] { return scenesLoaded > loadsBefore && gm(); }, seconds);
    }
    // Waits (as a player watching an ad would) until no full-screen ad covers the game.
    void waitForAd() {
        until([this] { return !adOnScreen(); }, 30);
    }
};

std::string themeName(GameManager& gm) { return enumName(gm.SelectedTheme); }
int shownLevelNumber(GameManager& gm) {
    switch (gm.SelectedTheme) {
        case GameManager::GameTheme::Chinese:
            return GameData::Added(GameData::ChineseVisibleLevelId(), 1);
        case GameManager::GameTheme::Indian:
            return GameData::Added(GameData::IndianVisibleLevelId(), 1);
        default:
            return GameData::Added(GameData::VisibleLevelId(), 1);
    }
}

// From launch to the gameplay scene, accepting the privacy policy as a new player does.
bool launch(Session& s, std::ostream& out, std::ostream& err) {
    std::string policy = "accepted-before";
    double start = s.now();
    bool arrived = s.until(
        [&] {
            if (s.world().activeScene().name() == "GamePlay") return true;
            if (auto* panel = s.world().findObjectOfType<SplashPolicyPanel>())
                if (panel->m_AcceptBtn && s.world().system<UISystem>().clickButton(*panel->m_AcceptBtn))
                    policy = "accepted";
            return false;
        },
        kLaunchTimeout);
    if (!arrived) {
        err << "aisle play: the splash did not hand over to the gameplay scene within " << kLaunchTimeout
            << " s (policy " << policy << ")\n";
        return false;
    }
    char line[160];
    std::snprintf(line, sizeof line, "launch: policy=%s splash=%.2fs ads=%s", policy.c_str(), s.now() - start,
                  s.takeAds().c_str());
    out << line << "\n";
    return true;
}

struct Payout {
    int amount = 0;
    std::string how = "none";
};

// The complete panel: when the needle points at the centre the bot asks for the video; a video that
// pays leads on through Continue, otherwise (or when no offer shows) the plain payout is taken.
bool leaveComplete(Session& s, Payout& pay) {
    s.waitForAd();
    s.frames(1);  // the needle starts moving in the panel's first frame
    int before = GameData::Coins();
    auto* offer = s.world().findObjectOfType<MultiRewardOnVideo>();
    bool asked = false;
    if (offer && offer->doubbleBtn && offer->doubbleBtn->activeInHierarchy()) {
        bool centred = s.until(
            [&] {
                auto* o = s.world().findObjectOfType<MultiRewardOnVideo>();
                return !o || o->multiply == 5;
            },
            10);
        if (centred) asked = s.click("MultiRewardOnVideo.OnPressWatchVideo");
    }
    if (asked) {
        bool paid = s.until([&] { return !s.adOnScreen() && s.click("CompletePanel.ContinueClick"); }, kRewardPatience);
        if (paid) {
            pay.amount = GameData::Coins() - before;
            pay.how = "video";
            return true;
        }
        s.waitForAd();
    }
    if (!s.click("CompletePanel.NoThanksClick")) return false;
    pay.amount = GameData::Coins() - before;
    pay.how = "plain";
    return true;
}

// The chest box a completion with every key opens: the bot opens chests until the keys run out,
// then closes the panel (it takes no video for more keys). Returns the diamonds it paid, or -1
// when the panel never showed.
int playChestBox(Session& s) {
    auto* chest = s.world().findObjectOfType<ChestBoxController>(true);
    if (!chest || !chest->object().activeInHierarchy()) return -1;
    int before = GameData::Coins();
    s.until(
        [&] {
            auto* c = s.world().findObjectOfType<ChestBoxController>(true);
            if (!c || !c->object().activeInHierarchy()) return true;
            if (s.adOnScreen()) return false;
            if (GameData::Store().getInt("KeyVal", 0) > 0) {
                s.click("ChestBoxController.ChestClick");
            } else {
                s.click("ChestBoxController.CloseClick");
            }
            return false;
        },
        kPanelTimeout);
    return GameData::Coins() - before;
}

}  // namespace

std::string playHelp() {
    return "usage: aisle play [options]\n\n"
           "Plays the game. Without --headless it opens a window. With --headless the game launches at the\n"
           "splash (accepting the privacy policy on a first launch) and a bot plays level after level,\n"
           "pressing the result panels' buttons as a player would: on the complete panel it asks for the\n"
           "video when the needle points at the centre and takes the plain payout when no video pays; it\n"
           "takes one revive per level through its video and otherwise tries again; it declines the\n"
           "redress offer at the altar. Simulated ads close by themselves after a few seconds. Progress is\n"
           "saved in the data directory, so a second run goes on where the first stopped.\n\n"
           "Output, one line each, words of key=value (values have no spaces; reason is quoted):\n"
           "  launch: policy=accepted|accepted-before splash=SECONDSs ads=LIST\n"
           "  level N: theme=T level=SHOWN ending=E result=complete|fail|revived|stuck [reason=\"TEXT\"]\n"
           "           score=S diamonds=RUN redress=declined|none payout=AMOUNT claim=video|plain|none "
           "chest=AMOUNT|none\n"
           "           coins=BALANCE "
           "ads=LIST time=SECONDSs\n"
           "(each level is one line, wrapped here). LIST is none or the ads shown, comma-separated, each "
           "KIND:PLACEMENT with spaces dropped\n"
           "(interstitial, rewarded, app_open).\n\noptions:\n" +
           formatOptions(playOptions());
}

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (auto done = startCommand("aisle play", args, playOptions(), playHelp(), out, err, parsed)) return *done;
    std::string error;
    if (!parsed.positional.empty()) {
        err << "aisle play: unexpected argument \"" << parsed.positional.front() << "\"\n";
        return 2;
    }
    auto levels = parseInteger(parsed.get("levels", "3"));
    if (!levels || *levels < 1 || *levels > 10000) {
        err << "aisle play: --levels must be a whole number from 1 to 10000\n";
        return 2;
    }
    auto seed = parseInteger(parsed.get("seed", "1"));
    if (!seed || *seed < 0) {
        err << "aisle play: --seed must be a whole number, 0 or more\n";
        return 2;
    }
    auto frame = parseNumber(parsed.get("frame", "0.0166666667"));
    if (!frame || *frame <= 0 || *frame > 0.25) {
        err << "aisle play: --frame must be a number of seconds above 0 and at most 0.25\n";
        return 2;
    }
    std::string botName = parsed.get("bot", "greedy");
    if (botName != "greedy" && botName != "idle") {
        err << "aisle play: --bot must be greedy or idle, not \"" << botName << "\"\n";
        return 2;
    }
    if (!parsed.has("headless")) return runWindowPlayCommand(args, out, err);

    GameOptions options;
    auto contentRoot = contentRootOption(parsed, "aisle play", err);
    if (!contentRoot) return 2;
    options.contentRoot = *contentRoot;
    options.dataDir = parsed.has("data") ? parsed.get("data") : defaultDataDir();
    options.seed = static_cast<uint64_t>(*seed);

    auto game = Game::create(options, error);
    if (!game) {
        err << "aisle play: the game cannot be launched: " << error << "\n";
        return 2;
    }
    game->world().system<AdNetworks>().setAutoClose(true);
    Session s(*game, static_cast<float>(*frame));
    if (!launch(s, out, err)) return 1;

    bool revivedBefore = false;  // the level being played was revived once already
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
        s.waitForAd();
        Bot bot(s.world(), botName == "idle" ? BotKind::Idle : BotKind::Greedy);
        bot.startRun();
        s.frames(1);
        bool started = s.until([&] { return s.gm() && s.gm()->CanMove; }, 5);
        std::string result = "stuck";
        float bestScore = 0;
        bool revived = false;
        std::string redress = "none";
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
                // The redress offer at the altar waits for an answer; this player declines it.
                if (s.shown(g->dressUp_Panel) && !s.adOnScreen()) {
                    bot.release();
                    if (s.click("RedressPanel.NoThanksClick")) redress = "declined";
                }
                bestScore = g->score;
                bot.frame();
                s.step();
            }
        }
        bot.release();
        std::string reason;
        if (GameManager* g = s.gm(); g && result == "fail" && g->FailReason_txt) reason = g->FailReason_txt->text;
        int runDiamonds = GameData::Temp_Coins;

        Payout pay;
        bool left = false;
        int loads = s.scenesLoaded;
        if (result == "complete") {
            revivedBefore = false;
            left = leaveComplete(s, pay);
        } else if (result == "fail") {
            GameManager* g = s.gm();
            s.waitForAd();
            // One revive per level, through its video; after that, or once the offer is gone, try again.
            if (g && !revivedBefore && s.shown(g->ReviveScreen) &&
                s.click("RewardVideoAdCaller_CB.CallRewardedVideo")) {
                revived = s.untilNewLevel(loads, kRewardPatience);
                left = revived;
            }
            if (!left) {
                s.until([&] { return !s.gm() || !s.shown(s.gm()->ReviveScreen); }, kPanelTimeout);
                s.waitForAd();
                left = s.click("GameManager.FailRestart") || s.click("GameManager.Skip");
            }
            if (revived) result = "revived";
            revivedBefore = revived;
        }
        if (result != "stuck" && !left) {
            err << "aisle play: no button leads on from the result panel\n";
            return 1;
        }
        // The scene reload (at once, or after the payout's flight and a chest box) ends the attempt.
        int chestPaid = -1;
        if (left && !revived && result == "complete")
            s.until([&] { return s.scenesLoaded > loads || (chestPaid = playChestBox(s)) >= 0; }, kPanelTimeout);
        if (left && !revived && !s.untilNewLevel(loads, kPanelTimeout)) {
            err << "aisle play: the next level did not load after the result panel\n";
            return 1;
        }
        std::string reasonPart = reason.empty() ? "" : " reason=\"" + reason + "\"";
        char line[512];
        std::snprintf(line, sizeof line,
                      "level %lld: theme=%s level=%d ending=%s result=%s%s score=%.1f diamonds=%d redress=%s payout=%d "
                      "claim=%s chest=%s coins=%d ads=%s time=%.2fs",
                      level + 1, theme.c_str(), number, ending.c_str(), result.c_str(), reasonPart.c_str(), bestScore,
                      runDiamonds, redress.c_str(), pay.amount, pay.how.c_str(),
                      chestPaid < 0 ? "none" : std::to_string(chestPaid).c_str(), GameData::Coins(),
                      s.takeAds().c_str(), s.now() - start);
        out << line << "\n";
        if (result == "stuck") return 1;
    }
    return 0;
}

}  // namespace app
