/*
 * Checks the options of the play command and, for headless runs, drives a bot through whole
 * launches of the game. Each launch creates a game, starts it from the splash, optionally collects
 * the menu's rewards, plays a number of attempts and prints one line for each. Without --days
 * there is one launch; with it, three for each day, with the clock set before each. Progress
 * passes between launches through the data directory, which stays locked for the whole run, while
 * counters and totals live in runPlayCommand().
 */
#include "app/Play.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>

#include "app/Args.h"
#include "app/Bot.h"
#include "app/BotSession.h"
#include "app/Paths.h"
#include "app/WindowPlay.h"
#include "engine/Ads.h"
#include "engine/DataDirLock.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Scenes.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "flow/SplashPolicyPanel.h"
#include "meta/CompletePanel.h"
#include "meta/MultiRewardOnVideo.h"
#include "meta/StoredMoment.h"
#include "session/Game.h"
#include "shared/GameData.h"

using namespace engine;

namespace app {

namespace {

const std::vector<OptionSpec>& playOptions() {
    static const std::vector<OptionSpec> optionList{
        {"headless", false, "play without a window: a bot plays and each level is reported"},
        {"levels", true, "number of attempts to play (default 3; with --days, of each launch: default 1, 0 for none)"},
        {"days", true, "headless: play N days, three launches a day with the wall clock moving between them"},
        {"seed", true, "seed of the random source (default 1)"},
        {"data", true, "directory of the saved progress (default $XDG_DATA_HOME/aisle)"},
        {"content", true, "content directory (default: found next to the executable)"},
        {"frame", true, "frame time in seconds (default 1/60)"},
        {"bot", true, "who plays headless: greedy (reads the track and steers) or idle (never steers)"},
        {"magnets", true, "headless: take (steer for magnets and watch their videos, the default) or avoid"},
        {"help", false, "show this help"},
    };
    return optionList;
}

// The launches of a simulated day, as hours of the wall clock: the gift (8 h) ripens once a day,
// the welcome back (8 h from its last claim) twice.
constexpr int kLaunchHours[] = {9, 14, 20};

// The first simulated day: 4 March 2024, or the day after the latest countdown a data directory
// holds from an earlier run, so that a second run goes on in time as it goes on in progress.
DateTime firstDay(KeyValueStore& store, int64_t utcOffset) {
    DateTime first = *DateTime::make(2024, 3, 4);
    // A second countdown only moves the day further on. With DayTimer on 10 March the start
    // becomes 11 March; a GiftTimer on 10 March then changes nothing, and one on 11 March makes it
    // the 12th. A text that cannot be read as a moment is passed over. Whole days times
    // kTicksPerDay give midnight, to which the launch hours are added.
    for (const char* key : {"DayTimer", "GiftTimer"})
        if (auto t = StoredMoment::read(store.getString(key), utcOffset); t && t->dayNumber() >= first.dayNumber())
            first = DateTime::fromTicks((t->dayNumber() + 1) * DateTime::kTicksPerDay);
    return first;
}

// A negative amount stands for no payment; 0 is printed as a number.
std::string rewardText(int paid) { return paid < 0 ? "none" : std::to_string(paid); }

}  // namespace

// The level and day formats described here are written by hand and have to follow the snprintf()
// calls in runPlayCommand(); only the option list is generated, from playOptions().
std::string playHelp() {
    return "usage: aisle play [options]\n\n"
           "Plays the game. Without --headless it opens a window. With --headless the game launches at the\n"
           "splash (accepting the privacy policy on a first launch) and a bot plays level after level,\n"
           "pressing the result panels' buttons as a player would: on the complete panel it asks for the\n"
           "video when the needle points at the centre and takes the plain payout when no video pays; it\n"
           "takes one revive per level through its video and otherwise tries again; it claims the\n"
           "redress offer at the altar with its video (declining when no video pays); it takes the dress\n"
           "boost (a video for more fill near the marker's top, a video to unlock a full dress); before\n"
           "every third level it plays it visits the dress shop, buying and wearing the cheapest gown its\n"
           "diamonds cover. Simulated ads close by themselves after a few seconds. Progress is\n"
           "saved in the data directory, so a second run goes on where the first stopped.\n\n"
           "Output, one line each, words of key=value (values have no spaces; reason is quoted):\n"
           "  launch: policy=accepted|accepted-before splash=SECONDSs ads=LIST\n"
           "  level N: attempt=A theme=T level=SHOWN ending=E outcome=O fights=LIST performances=LIST\n"
           "           result=complete|fail|revived|stuck|load_failed\n"
           "           [reason=\"TEXT\"] score=S diamonds=RUN redress=claimed|declined|asked|none\n"
           "           payout=AMOUNT claim=video|plain|none chest=AMOUNT|none\n"
           "           boost=unlocked|filled|declined|none shop=bought:KEY|looked|none\n"
           "           pet=P magnets=M upgrade=U coins=BALANCE ads=LIST time=SECONDSs\n"
           "(each attempt is one line, wrapped here). N counts the levels of this run (a retry of a level\n"
           "keeps its N), A counts every attempt (--levels of them are played), SHOWN is the level number\n"
           "the game shows in theme T. load_failed: the level's content did not load (its first error is\n"
           "the reason); the run stops there, as after stuck (no result within 600 s of game time).\n"
           "The bot runs into the pet pickups and keeps a free pet when the adoption offer asks (a video);\n"
           "P is free or video (the pickup it took), with +adopted when it kept the pet, none without a\n"
           "pickup. M counts the magnets granted in the level (the bot steers for magnets unless --magnets\n"
           "avoid). Before each run it takes the upgrade card with the lowest level that is not complete,\n"
           "through its video: U is CARD-LEVEL (Perfume, Jewellery or Pet, and the level the card shows\n"
           "afterwards), none when no card was offered.\n"
           "The game's warnings and errors go to standard error as they happen. Exit status: 0 every\n"
           "attempt played, 1 a level stuck or failed to load, 2 bad options or a game that cannot launch\n"
           "(the data directory in use by another game included).\n"
           "O is what the ending came to: G1, G2 or G3 (the groom the climb reached), Finale-0 .. Finale-3\n"
           "(the finale chosen at the top of the stairs), won or lost (the monster finale), kiss or rejected\n"
           "(the wedding), none when it did not decide. fights lists the monster fights (chase-won,\n"
           "finale-lost, ...), performances the social-app props used (Tiktok, Instagram, Selfie); none when\n"
           "there were none. The ads LIST is none or the ads shown, comma-separated, each KIND:PLACEMENT with\n"
           "spaces dropped\n"
           "(interstitial, rewarded, app_open).\n"
           "With --days N the game is launched three times a day (09:00, 14:00 and 20:00 of the wall clock)\n"
           "for N days, from 4 March 2024 or the day after the countdowns a data directory already holds; the\n"
           "clock runs on with the game in between. After each launch line the menu's rewards follow:\n"
           "  day D YYYY-MM-DD HH:00: welcome=PAID|none gift=PAID|none [gift_in=HH:MM:SS] keys=K coins=BALANCE\n"
           "then --levels attempts (default 1), and at the end\n"
           "  days: N launches=L welcome=TOTAL gift=TOTAL chest=TOTAL coins=BALANCE\n"
           "\noptions:\n" +
           formatOptions(playOptions());
}

// Bad options, a held lock and a game that cannot be created give status 2; a launch or an attempt
// that goes wrong in a headless run gives 1, and ends the run there.
int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (auto done = startCommand("aisle play", args, playOptions(), playHelp(), out, err, parsed)) return *done;
    std::string error;
    if (!parsed.positional.empty()) {
        err << "aisle play: unexpected argument \"" << parsed.positional.front() << "\"\n";
        return 2;
    }
    std::optional<long long> days;
    if (parsed.has("days")) {
        days = parseInteger(parsed.get("days"));
        // Once past this test a set `days` holds a valid number, so the code below uses it as the
        // switch between the two kinds of run.
        if (!days || *days < 1 || *days > 365) {
            err << "aisle play: --days must be a whole number from 1 to 365\n";
            return 2;
        }
        if (!parsed.has("headless")) {
            err << "aisle play: --days plays headless only; add --headless\n";
            return 2;
        }
    }
    // The default and the lower bound both depend on --days: there 0 attempts makes sense, as each
    // launch still reports the menu's rewards, while a plain run with none would print nothing but
    // its launch line.
    auto levels = parseInteger(parsed.get("levels", days ? "1" : "3"));
    if (!levels || *levels < (days ? 0 : 1) || *levels > 10000) {
        err << "aisle play: --levels must be a whole number from " << (days ? 0 : 1) << " to 10000\n";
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
    std::string magnets = parsed.get("magnets", "take");
    if (magnets != "take" && magnets != "avoid") {
        err << "aisle play: --magnets must be take or avoid, not \"" << magnets << "\"\n";
        return 2;
    }
    // The options have been checked for both ways of playing by now. The window command gets the
    // raw arguments, not the parsed ones.
    if (!parsed.has("headless")) return runWindowPlayCommand(args, out, err);

    GameOptions options;
    auto contentRoot = contentRootOption(parsed, "aisle play", err);
    if (!contentRoot) return 2;
    options.contentRoot = *contentRoot;
    options.dataDir = parsed.has("data") ? parsed.get("data") : defaultDataDir();
    options.seed = static_cast<uint64_t>(*seed);

    // The game's warnings and errors reach standard error from the first line on, a failed
    // launch's included.
    ScopedConnection echo;
    // Lines logged before the hook runs are written out first, and only then is the listener
    // connected, so that each line appears once and in order.
    options.prepare = [&](World& world) {
        for (const LogLine& line : world.log().lines()) echoLogLine(err, "aisle play", line);
        echo = world.log().onLine.connect([&err](const LogLine& line) { echoLogLine(err, "aisle play", line); });
    };
    options.release = [&](World&) { echo.disconnect(); };
    std::string lockError;
    // Held in a local until the command returns, so the directory stays taken between the launches
    // of a --days run too.
    auto lock = DataDirLock::acquire(options.dataDir, lockError);
    if (!lock) {
        err << "aisle play: " << lockError << "\n";
        return 2;
    }
    int chestTotal = 0, lastCoins = 0;
    const BotKind bot = botName == "idle" ? BotKind::Idle : BotKind::Greedy;
    // This and the counters below live outside launchOnce(), since a level can be left unfinished
    // at the end of one launch and be taken up again in the next.
    bool revivedBefore = false;  // the level being played was revived once already
    int levelsPlayed = 0;        // levels left behind (completed or skipped) in this run
    long long attempt = 0;
    // One launch, from the splash: the menu's rewards when `report` is given, then `attempts`
    // attempts. 0 when all went well, else the exit status.
    auto launchOnce = [&](long long attempts, const std::function<void(World&)>& beforeLaunch,
                          const std::function<void(const MenuRewards&)>& report) {
        // A copy, so that wrapping the hook for this launch leaves the shared options as they
        // were; the wrapper calls options.prepare, and wrapping that in place would make it call
        // itself.
        GameOptions o = options;
        if (beforeLaunch)
            o.prepare = [&, beforeLaunch](World& world) {
                beforeLaunch(world);
                options.prepare(world);
            };
        auto game = Game::create(o, error);
        if (!game) {
            err << "aisle play: the game cannot be launched: " << error << "\n";
            return 2;
        }
        game->world().system<AdNetworks>().setAutoClose(true);
        BotSession s(*game, static_cast<float>(*frame));
        std::string line;
        if (!s.launch(line, error)) {
            err << "aisle play: " << error << "\n";
            return 1;
        }
        out << line << "\n";
        if (report) report(collectMenuRewards(s));
        // Read here as well as after each attempt, so that the closing line has a balance even
        // with --levels 0. That line is printed when the game is already gone.
        lastCoins = GameData::Coins();
        for (long long n = 0; n < attempts; ++n) {
            ++attempt;
            Attempt a;
            if (!playAttempt(s, bot, revivedBefore, a, error, magnets == "take")) {
                err << "aisle play: " << error << "\n";
                return 1;
            }
            // Carries its own leading space, so that a missing reason leaves no gap between the
            // words of the line.
            std::string reasonPart = a.reason.empty() ? "" : " reason=\"" + a.reason + "\"";
            char text[1024];
            std::snprintf(text, sizeof text,
                          "level %d: attempt=%lld theme=%s level=%d ending=%s outcome=%s fights=%s performances=%s "
                          "result=%s%s score=%.1f diamonds=%d redress=%s payout=%d claim=%s chest=%s boost=%s shop=%s "
                          "pet=%s magnets=%d upgrade=%s coins=%d ads=%s time=%.2fs",
                          levelsPlayed + 1, attempt, a.theme.c_str(), a.shownLevel, a.ending.c_str(), a.outcome.c_str(),
                          a.fights.c_str(), a.performances.c_str(), a.result.c_str(), reasonPart.c_str(), a.bestScore,
                          a.diamonds, a.redress.c_str(), a.payout, a.claim.c_str(), a.chest.c_str(), a.boost.c_str(),
                          a.shop.c_str(), a.pet.c_str(), a.magnets, a.upgrade.c_str(), GameData::Coins(), a.ads.c_str(),
                          a.seconds);
            out << text << "\n";
            // Tested after the line is written, so the output still shows the attempt that ended
            // the run.
            if (a.result == "stuck" || a.result == "load_failed") return 1;
            // N is the count of levels left behind plus one: a failed attempt followed by a
            // completed one prints level 1 twice, and the next attempt prints level 2. The attempt
            // number goes up each time.
            if (a.movedOn) ++levelsPlayed;
            lastCoins = GameData::Coins();
            // Anything but "none" is taken as an amount, which stoi() needs, as it throws on text
            // without a number. The total is kept just for the closing line of --days.
            if (days && a.chest != "none") chestTotal += std::stoi(a.chest);
        }
        return 0;
    };
    // A plain run is a single launch with neither hook, so the clock is left alone and the menu's
    // rewards are not collected.
    if (!days) return launchOnce(*levels, nullptr, nullptr);

    // A week of play in one command: the clock is set at each launch and runs on with the game.
    std::optional<DateTime> first;
    int welcomeTotal = 0, giftTotal = 0, launches = 0;
    for (long long day = 0; day < *days; ++day)
        for (int hour : kLaunchHours) {
            ++launches;
            auto setClock = [&, day, hour](World& world) {
                Platform& platform = world.system<Platform>();
                // Decided in the first launch, as the store can be read only once a world exists,
                // and then kept. Working it out anew would go wrong: a countdown saved on the
                // first day at 09:00 would make the 14:00 launch begin a day later.
                if (!first) first = firstDay(world.store(), platform.wallClock().utcOffsetTicks());
                // For day 1 (the second) and hour 14 from 4 March this adds one day and 50400
                // seconds: 5 March, 14:00.
                DateTime at = first->addDays(static_cast<int>(day)).addTicks(hour * 3600 * DateTime::kTicksPerSecond);
                // Nothing is set on a platform that has no fake clock.
                if (FakeWallClock* clock = platform.fakeWallClock()) clock->set(at);
            };
            auto report = [&, day](const MenuRewards& r) {
                if (r.welcome > 0) welcomeTotal += r.welcome;
                if (r.gift > 0) giftTotal += r.gift;
                char text[256];
                // `first` is set by now, because the report runs after the launch's hook. The
                // first ten characters of the text are its YYYY-MM-DD part.
                std::string date = first->addDays(static_cast<int>(day)).toString().substr(0, 10);
                // The temporary strings behind the c_str() calls last until the snprintf() call is
                // over, which is long enough as it copies them.
                std::snprintf(text, sizeof text, "day %lld %s %02d:00: welcome=%s gift=%s%s keys=%d coins=%d", day + 1,
                              date.c_str(), hour, rewardText(r.welcome).c_str(), rewardText(r.gift).c_str(),
                              r.giftWait.empty() ? "" : (" gift_in=" + r.giftWait).c_str(),
                              GameData::Store().getInt("KeyVal", 0), GameData::Coins());
                out << text << "\n";
            };
            // A failed launch ends all the days at once and leaves out the closing line.
            if (int status = launchOnce(*levels, setClock, report)) return status;
        }
    out << "days: " << *days << " launches=" << launches << " welcome=" << welcomeTotal << " gift=" << giftTotal
        << " chest=" << chestTotal << " coins=" << lastCoins << "\n";
    return 0;
}

}  // namespace app
