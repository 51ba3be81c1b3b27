// What the object-tree loader, the copier and the writer share: the short C++ name of a type, the
// registered type name of a component, and where an instance is placed.
#pragma once

#include <string>
#include <typeinfo>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine::detail {

// The C++ name of a type without its namespaces, for components of types nobody registered.
std::string demangled(const std::type_info& type);
// The registered type name of a component (the C++ name for unregistered ones); the transform is
// always "Transform".
std::string typeNameOf(const Component& c);

struct Pose {
    Vec3 position;
    Quat rotation;
};

}  // namespace engine::detail
