// A bot playing the game from the player's seat, shared by `aisle play --headless` and
// `aisle check --play`: frames go by, ads come and go, result panels are answered as a player
// would, and each attempt at a level is summed up. Errors written while a level is being prepared
// mark it as failed to load.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "session/Game.h"

class GameManager;

namespace app {

class BotSession {
public:
    BotSession(Game& game, float frame);
    ~BotSession();
    BotSession(const BotSession&) = delete;
    BotSession& operator=(const BotSession&) = delete;

    engine::World& world() { return game.world(); }
    double now() { return world().time().unscaledTime(); }
    void step();
    void frames(int n);
    // Steps until the condition holds; false when the time ran out.
    bool until(const std::function<bool()>& condition, double seconds);
    std::string takeAds();
    bool adOnScreen();
    GameManager* gm();
    // Clicks the shown button wired to `call`, as a tap on it would.
    bool click(const std::string& call);
    // Steps until a scene load after the `loadsBefore`-th has prepared a new level controller.
    bool untilNewLevel(int loadsBefore, double seconds);
    // Waits (as a player watching an ad would) until no full-screen ad covers the game.
    void waitForAd();

    // From launch to the gameplay scene, accepting the privacy policy as a new player does. On
    // success `line` is the launch report; otherwise `error` says what went wrong.
    bool launch(std::string& line, std::string& error);

    // Errors of the game written since the last level was left (or since launch), leaving out
    // those of the store and the services, which do not belong to a level's content.
    const std::vector<std::string>& loadErrors() const { return sinceMark; }
    void markLevelLeft() { sinceMark.clear(); }

    int scenesLoaded = 0;
    int rewards = 0;
    int attemptsStarted = 0;  // levels the bot has begun, whatever their theme

private:
    void collectAds();
    void heard(const engine::LogLine& line);

    Game& game;
    float frame;
    std::vector<std::string> adsShown;
    std::vector<std::string> sinceMark;
    engine::ScopedConnection sceneListener, logListener;
};

// Writes a warning or error line of the game as "COMMAND: error: TEXT" (debug lines are not written).
void echoLogLine(std::ostream& out, const std::string& command, const engine::LogLine& line);

// One attempt at the level the game is on, to its result and through the result panel.
struct Attempt {
    std::string theme, ending;
    // What the ending came to and the fights and performances on the way, as single words
    // (EndingReport with spaces as '-', lists comma-separated, none when empty).
    std::string outcome = "none", fights = "none", performances = "none";
    int shownLevel = 0;
    std::string result = "stuck";  // complete, fail, revived, stuck, load_failed
    std::string reason;
    float bestScore = 0;
    int diamonds = 0;
    std::string redress = "none";
    int payout = 0;
    std::string claim = "none";
    std::string chest = "none";  // diamonds the chest box paid, none when it did not show
    std::string boost = "none";  // what the bot took of the dress boost: unlocked, filled, declined, none
    std::string shop = "none";   // the dress shop visit before the run: bought:KEY, looked, none
    // The pet pickup taken (free or video, none), with "+adopted" when the adoption offer was
    // taken; the magnets granted on the way; the upgrade card taken in the menu first, as
    // CARD-LEVEL (the level its card shows afterwards), none when every card was complete.
    std::string pet = "none";
    int magnets = 0;
    std::string upgrade = "none";
    std::string ads;
    double seconds = 0;
    bool movedOn = false;  // the next attempt is at another level (completed or skipped)
};

// What the menu of a launch had waiting, as the bot took it: the welcome back and the timed gift,
// each the diamonds it paid, or -1 when it was not there; `giftWait` is the gift's time left then.
struct MenuRewards {
    int welcome = -1;
    int gift = -1;
    std::string giftWait;
};

// Takes the rewards waiting in the menu the way a player does: the welcome back's plain payout,
// then a ripe gift's plain payout, each waited for until its panel closes.
MenuRewards collectMenuRewards(BotSession& s);

// Plays one attempt. `revivedBefore` carries whether the level was revived once already. False
// with `error` set when the game cannot go on (no level controller, no button leads on).
// `takeMagnets`: the bot steers for magnets (and takes their videos) or round them.
bool playAttempt(BotSession& s, BotKind bot, bool& revivedBefore, Attempt& attempt, std::string& error,
                 bool takeMagnets = true);

}  // namespace app
