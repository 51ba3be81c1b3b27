// Registers the components of sound, effects, vibration and screen helpers under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerDeviceTypes(engine::TypeRegistry& types);
