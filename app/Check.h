// `aisle check [--content DIR] [--play]`: the content linter. Loads every scene, prefab, asset,
// catalogue entry and level, resolves every reference and builds every prefab and every level;
// with --play the greedy and the idle bot play every level. Exit status 0 when nothing failed,
// 1 with the list of problems, 2 for bad options or no content directory.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app {

int runCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string checkHelp();

}  // namespace app
