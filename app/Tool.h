// `aisle tool`: the authoring tools, run on a scene as the game builds it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app {

int runToolCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
