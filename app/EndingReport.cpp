/*
 * Condenses the state of a level's ending into plain strings, without changing the game. Fight and
 * performance records are copied from the bride, the phase follows from the controller's result
 * and finished flag, and the outcome is read from a different place for each ending style.
 */
#include "app/EndingReport.h"

#include "endings/Ending2Ref.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"

namespace app {

EndingReport reportEnding(const GameManager* gm) {
    EndingReport r;
    if (!gm) return r;
    r.style = engine::enumName(gm->Ending);
    if (const PlayerMovement* bride = PlayerMovement::of(gm)) {
        r.lastFight = bride->lastFight;
        r.fightResult = bride->fightResult;
        r.fights = bride->fightResults;
        r.performances = bride->performances;
    }
    // Null when the ending object is missing or of another type, so each use below tests it.
    const auto* stairs = dynamic_cast<const Ending2Ref*>(gm->ending2.get());
    using Result = GameManager::LevelResult;
    // A settled result is tested first and overrides the finished flag and the stairs' own phase.
    if (gm->Result == Result::Complete)
        r.phase = "Complete";
    else if (gm->Result == Result::Fail)
        r.phase = "Fail";
    else if (!gm->Isfinished)
        r.phase = "Running";
    else
        r.phase = stairs && gm->Ending == GameEnding::Stairs ? engine::enumName(stairs->phase) : "Finishing";

    switch (gm->Ending) {
        case GameEnding::Stairs:
            if (stairs) r.outcome = stairs->outcome;
            break;
        case GameEnding::Monster:
            // A chase fight won on the way does not decide the ending, so the outcome stays empty
            // until the latest fight is the finale.
            if (r.lastFight == "finale") r.outcome = r.fightResult;
            break;
        case GameEnding::Wedding:
            // A wedding decides at the altar: its result is the verdict.
            if (gm->Isfinished && gm->Result == Result::Complete) r.outcome = "kiss";
            if (gm->Isfinished && gm->Result == Result::Fail) r.outcome = "rejected";
            break;
    }
    return r;
}

}  // namespace app
