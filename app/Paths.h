// Where the game's content lives: found from the executable's own location (never the current
// directory), or given on the command line.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/Args.h"

namespace app {

// The directory of the running executable.
std::string executableDir();

// The first directory named "content" holding a build.json, searched from the executable's
// directory upwards (a build tree sits inside the source tree) and in ../share/aisle next to it.
std::optional<std::string> findContentRoot(const std::string& fromDir);

// The content directory a command runs on: its --content option, else the one found next to the
// executable; nullopt, with the reason written to err, when there is neither.
std::optional<std::string> contentRootOption(const ParsedArgs& parsed, const std::string& command, std::ostream& err);

}  // namespace app
