// Registers the components of the level endings under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerEndingsTypes(engine::TypeRegistry& types);
