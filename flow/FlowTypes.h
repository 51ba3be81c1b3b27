// Registers the components of the level flow (controller, levels, splash) under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerFlowTypes(engine::TypeRegistry& types);
