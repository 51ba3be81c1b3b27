// A content reader's context for the engine's tests: assets resolved from a table by "Kind:Name",
// no objects or components (asking for one is an error), and the errors collected with their
// field paths. Header-only, so the
// engine's tests use it without linking the game's test support.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Reflect.h"

namespace test_support {

using namespace engine;

class AssetTableContext : public ReflectContext {
public:
    std::map<std::string, AssetObject*> assets;  // "Kind:Name"
    std::vector<std::string> errors;

    void add(AssetObject& a) { assets[std::string(a.kind()) + ":" + a.name] = &a; }
    bool hasError(const std::string& fragment) const {
        for (auto& e : errors)
            if (e.find(fragment) != std::string::npos) return true;
        return false;
    }

    Object* resolveObject(const Json&) override {
        error("no objects in this context");
        return nullptr;
    }
    Component* resolveComponent(const Json&, const std::string&) override {
        error("no components in this context");
        return nullptr;
    }
    Trackable* resolveAsset(const Json& ref, const std::string& kind) override {
        std::string name = ref.is_string() ? ref.get<std::string>() : ref.value("asset", "");
        auto it = assets.find(kind + ":" + name);
        if (it == assets.end()) {
            error("no " + kind + " named \"" + name + "\"");
            return nullptr;
        }
        return it->second;
    }
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    Json encodeAsset(const Trackable* asset, const std::string&) override {
        return static_cast<const AssetObject*>(asset)->name;
    }
    std::string componentTypeName(const std::type_info&) override { return {}; }
    void error(const std::string& reason) override { errors.push_back(fieldPathText() + ": " + reason); }
};

}  // namespace test_support
