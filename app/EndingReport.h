// What the level's ending came to, read from the controller, the bride and the stairs ending: for
// the scenario's run dump and the headless player's level lines.
#pragma once

#include <string>
#include <vector>

class GameManager;

namespace app {

struct EndingReport {
    std::string style;  // Wedding, Stairs, Monster
    // Running, Finishing, then Complete or Fail; a stairs ending shows its own phase while it plays.
    std::string phase;
    // Groom "G1".."G3" or "Finale 0".."Finale 3" (stairs), "won"/"lost" (monster finale), "kiss" or
    // "rejected" (wedding); empty while undecided.
    std::string outcome;
    std::string lastFight, fightResult;     // the latest fight: "chase" or "finale", "won" or "lost"
    std::vector<std::string> fights;        // "chase-won", "finale-lost", ... in order
    std::vector<std::string> performances;  // "Tiktok", "Instagram", "Selfie" in order
};

// Empty fields without a controller.
EndingReport reportEnding(const GameManager* gm);

}  // namespace app
