// `aisle scenario FILE [--out PATH] [--content DIR]`: plays a scripted session of the game,
// deterministically, and writes its transcript (docs/scenarios.md). Exit status 0 when the script
// ran to its end, 1 when an expectation failed, 2 for a bad scenario file or a game that cannot
// be launched; in that last case nothing is left at --out.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app {

int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string scenarioHelp();

}  // namespace app
