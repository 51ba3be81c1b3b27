// Resolves the operations content wires to buttons.
#pragma once

#include <string>

#include "engine/World.h"

namespace app {

// Runs a call named in content, "GameManager.Skip" or "GameManager.EndingByChoice(2)", on the
// component of that type nearest the source (its own object and parents first, then the scene).
// False when the call is not known.
bool runNamedCall(engine::Component& source, const std::string& call);

}  // namespace app
