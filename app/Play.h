// `aisle play`: plays levels of the game. Headless, a bot plays from the gameplay scene and one
// line per level reports what happened.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app {

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string playHelp();

}  // namespace app
