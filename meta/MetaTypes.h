// Registers the components of result panels and payouts under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerMetaTypes(engine::TypeRegistry& types);
