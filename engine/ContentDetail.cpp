// The type names the object-tree loader, the copier and the writer share.
#include <cxxabi.h>

#include <cstdlib>

#include "engine/ContentDetail.h"
#include "engine/Object.h"

namespace engine::detail {

std::string demangled(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

// The registered type name of a component (the C++ name for unregistered ones); the transform is
// always "Transform".
std::string typeNameOf(const Component& c) {
    if (&c == &c.object().transform()) return "Transform";
    return c.typeName();
}

}  // namespace engine::detail
