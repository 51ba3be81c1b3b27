// Registers the components of ads and analytics under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerMonetizationTypes(engine::TypeRegistry& types);
