// Registers the components of the run (the bride, the track, cameras, HUD) under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerRunnerTypes(engine::TypeRegistry& types);
