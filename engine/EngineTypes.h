// Registers every component and asset kind of the engine, so content can name them.
#pragma once

#include "engine/World.h"

namespace engine {

void registerEngineTypes(TypeRegistry& types);

}  // namespace engine
