// Registers the components of result panels, payouts, gifts and timers under the names content uses.
#pragma once

namespace engine {
class TypeRegistry;
}

void registerMetaTypes(engine::TypeRegistry& types);
