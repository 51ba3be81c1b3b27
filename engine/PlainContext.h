// A reading and writing context for values that refer to nothing: every reference to a scene
// object, a component or an asset reads and writes as null, and component types have no names.
// What a problem is worth is each use's own choice, through error().
#pragma once

#include <string>
#include <typeinfo>

#include "engine/Reflect.h"

namespace engine {

class PlainContext : public ReflectContext {
public:
    Object* resolveObject(const Json&) override { return nullptr; }
    Component* resolveComponent(const Json&, const std::string&) override { return nullptr; }
    Trackable* resolveAsset(const Json&, const std::string&) override { return nullptr; }
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    Json encodeAsset(const Trackable*, const std::string&) override { return nullptr; }
    std::string componentTypeName(const std::type_info&) override { return {}; }
};

}  // namespace engine
