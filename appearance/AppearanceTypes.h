// Registers the components of outfits, redress and the dress shop under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerAppearanceTypes(engine::TypeRegistry& types);
