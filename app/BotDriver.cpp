#include "app/BotDriver.h"

#include "app/Bot.h"
#include "engine/UI.h"
#include "flow/GameManager.h"

using namespace engine;

namespace app {

namespace {

bool shown(const Ref<Object>& o) { return o && o->activeInHierarchy(); }

}  // namespace

BotDriver::BotDriver(World& world) : world(world) {}

BotDriver::~BotDriver() = default;

void BotDriver::beforeFrame() {
    GameManager* gm = GameManager::instane.get();
    double now = world.time().unscaledTime();
    // A new level begins once the controller the bot played with is gone and another is there.
    if (!level) {
        if (!gm) return;
        level = gm;
        ++levels;
        bot = std::make_unique<Bot>(world, BotKind::Greedy);
        started = leaving = false;
        levelStart = now;
        resultSince = -1;
    }
    if (leaving) {
        if (now - leftAt > 15) leaving = false;  // the button led nowhere; look at the panels again
        return;
    }
    if (!gm) return;
    bool result = shown(gm->CompleteScreen) || shown(gm->FailScreen) || shown(gm->ReviveScreen);
    if (result) {
        if (resultSince < 0) {
            resultSince = now;
            bot->release();
        }
        if (now - resultSince > 2.0 && leaveResult()) {
            leaving = true;
            leftAt = now;
        }
        return;
    }
    // The redress offer at the altar waits for an answer; the bot declines it.
    if (shown(gm->dressUp_Panel)) {
        bot->release();
        click("RedressPanel.NoThanksClick");
        return;
    }
    if (!started && now - levelStart > 0.5) {
        bot->startRun();
        started = true;
    } else if (started && gm->CanMove) {
        bot->frame();
    }
}

bool BotDriver::click(const std::string& call) { return world.system<UISystem>().clickButtonWiredTo(call); }

// The plain payout after a win; one revive per level through its video; else try again.
bool BotDriver::leaveResult() {
    if (click("CompletePanel.NoThanksClick") || click("GameManager.Next")) {
        revivedBefore = false;
        return true;
    }
    if (!revivedBefore && click("RewardVideoAdCaller_CB.CallRewardedVideo")) {
        revivedBefore = true;
        return true;
    }
    return click("GameManager.FailRestart") || click("GameManager.Skip");
}

}  // namespace app
