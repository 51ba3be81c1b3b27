// Object trees as content: the JSON format of scenes and prefabs (docs/content.md), the loader
// that builds them into the world, the writer that turns live objects back into that format,
// template copies of live objects and of prefabs, and dumps of an object's state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

namespace engine {

class World;
class Object;

// One problem found in content. Every part that is known is filled in, so a message can say
// which file, object, component and field were wrong and why.
struct ContentError {
    std::string file;        // relative to the content root, "scenes/GamePlay.json"
    std::string objectPath;  // as the file names it, "Runner/Model/Head"
    std::string component;   // registered type name or asset kind
    std::string asset;       // for problems inside asset files, the asset's name
    std::string field;       // "Dresses[2].material"
    std::string reason;
    std::string text() const;
};

class ContentErrors {
public:
    void add(ContentError error) { items.push_back(std::move(error)); }
    void append(const ContentErrors& other) { items.insert(items.end(), other.items.begin(), other.items.end()); }
    const std::vector<ContentError>& list() const { return items; }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    void clear() { items.clear(); }
    // Whether any message holds the fragment; tests and tools look for a file or field name.
    bool contains(const std::string& fragment) const;
    // One message per line.
    std::string text() const;

private:
    std::vector<ContentError> items;
};

// Parses content text; malformed JSON is reported with its line and column. Comments are allowed.
std::optional<Json> parseContent(const std::string& text, const std::string& file, ContentErrors& errors);

// Whether `tree` has the shape of an object-tree file ({"objects": [...]}); reports why not.
bool checkObjectTreeShape(const Json& tree, const std::string& file, ContentErrors& errors);

// A prefab: an object-tree file with one root object. It is kept as parsed JSON and built anew
// on each instantiate, so a template never exists as objects and never gets lifecycle calls.
class Prefab : public AssetObject {
public:
    static constexpr const char* kAssetKind = "Prefab";
    const char* kind() const override { return kAssetKind; }

    std::string file;  // "resources/Objs/Squad.json"
    std::shared_ptr<const Json> tree;
    World* world = nullptr;
};

// Builds the objects of an object-tree file as roots of the active scene, or as children of
// `parent`. Awake and onEnable run once every object, field and reference of the tree is set.
// Field-level problems are reported to `errors` and the log, and the rest is built.
std::vector<Object*> buildObjectTree(World& world, const Json& tree, const std::string& file, ContentErrors& errors,
                                     Object* parent = nullptr);

// Copies of a live object's whole tree. The copy keeps the original's name; it is a root of the
// active scene or a child of `parent`, with the original's local transform. References into the
// original's tree point into the copy; others keep their target. Assets are shared.
Object* instantiate(const Object& original, Object* parent = nullptr, ContentErrors* errors = nullptr);
// As above, placed at a world position and rotation.
Object* instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent = nullptr,
                    ContentErrors* errors = nullptr);
Object* instantiate(const Prefab& prefab, Object* parent = nullptr, ContentErrors* errors = nullptr);
Object* instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Object* parent = nullptr,
                    ContentErrors* errors = nullptr);

// State of one object for transcripts and tools: path, shown state, world placement and the
// designer fields of each component. References read {"object": "/Scene/Path"}, assets by name.
Json dumpObject(const Object& object);

// The object-tree file format of the given trees. References inside them become paths from these
// roots; references to other objects become absolute paths ("/Path/From/Scene/Root").
Json writeObjectTree(const std::vector<const Object*>& roots);

}  // namespace engine
