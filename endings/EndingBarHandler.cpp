#include "endings/EndingBarHandler.h"

#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

namespace {
constexpr float kChoiceSeconds = 7.0f;
// The finale a player who does not choose gets: the walk-off with the top groom.
constexpr int kDefaultFinale = 1;
}  // namespace

void EndingBarHandler::reflect(Reflector& r) {
    r.field("EndingBar", EndingBar);
    r.operation("BarClose", this, &EndingBarHandler::BarClose);
}

void EndingBarHandler::start() {
    if (EndingBar) {
        Ref<UIImage> bar = EndingBar;
        world().system<TweenSystem>().doFloat([bar] { return bar ? bar->fillAmount() : 0.0f; },
                                              [bar](float v) {
                                                  if (bar) bar->setFillAmount(v);
                                              },
                                              0.0f, kChoiceSeconds);
    }
    startRoutine(CountDown());
}

// Lives on the choice panel, so a choice that hides the panel ends the countdown with it.
Routine EndingBarHandler::CountDown() {
    co_await wait(kChoiceSeconds);
    if (GameManager* gm = GameManager::instane.get()) gm->EndingByChoice(kDefaultFinale);
}

void EndingBarHandler::BarClose() { object().setActive(false); }
