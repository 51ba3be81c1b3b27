// The object-tree loader: building trees and prefab instances with their overrides, and the
// reference context behind loading.
#include "engine/Content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/ContentDetail.h"
#include "engine/Resources.h"
#include "engine/World.h"

namespace engine {

using detail::demangled;
using detail::Pose;
using detail::typeNameOf;

namespace {

// Keys starting with '$' belong to the loader ("$type", "$enabled") or are comments ("$comment").
bool reserved(const std::string& key) { return !key.empty() && key.front() == '$'; }

// An empty parent adds no slash, so the root objects of a file have paths without a leading '/':
// join("", "Runner") gives "Runner" and join("Runner", "Head") gives "Runner/Head". lookup()
// depends on this, because it takes a leading '/' as a path from a scene's root.
std::string join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Keeps a value quoted in an error message to 60 bytes at most: a dump of 61 or more is cut to its
// first 57 plus three dots.
std::string brief(const Json& j) {
    std::string s = j.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

// The names one file uses for its objects. Paths are kept as they were when built, so a later
// rename (by an override) does not break the references the file itself holds.
struct Scope {
    std::string file;
    // Shares ownership of a prefab's parsed tree, because PendingFields holds raw pointers into it
    // until readAll() has run. It stays null for the tree given to buildObjectTree(), which the
    // caller holds for the whole call.
    std::shared_ptr<const Json> keep;
    std::map<std::string, Ref<Object>> paths;
    // Top-level objects under the names they were built with, in build order. A list rather than a
    // map, so two roots may share a name and lookup() can try both.
    std::vector<std::pair<std::string, Ref<Object>>> roots;
    // emplace leaves an existing entry alone, so when two siblings share a name, their common path
    // leads to the one that was built first.
    void add(const std::string& path, Object* o) { paths.emplace(path, o); }
};

// A component that exists but whose fields are still unread. The Ref lets readAll() skip a
// component that is gone by then, and the scope decides which file's names its references are
// looked up in.
struct PendingFields {
    Ref<Component> component;
    const Json* fields;
    Scope* scope;
    std::string objectPath;
    std::string typeName;
};

// Declared early because LoadContext and Builder refer to each other. The LoadContext methods that
// use Builder's members are defined after it, where its type is complete.
class Builder;

// Turns references in JSON into live objects, components and assets, and turns codec errors into
// reports that carry a file and object path. One context serves a whole load, so at() must point
// it at the right scope before anything is read.
class LoadContext : public ReflectContext {
public:
    explicit LoadContext(Builder& builder) : builder(builder) {}
    // Also drops the field path, so an error in the next read can't carry the field of the
    // previous one.
    void at(Scope* s, const std::string& path, const std::string& type) {
        scope = s;
        objectPath = path;
        component = type;
        fieldPath.clear();
    }

    Object* resolveObject(const Json& ref) override;
    Component* resolveComponent(const Json& ref, const std::string& typeName) override {
        return resolveComponentOf(ref, typeName, nullptr);
    }
    // The accepts test lets a field take subclasses of its type; when it is null, the registered
    // type names are compared instead.
    Component* resolveComponentOf(const Json& ref, const std::string& typeName, bool (*accepts)(Component*)) override;
    Trackable* resolveAsset(const Json& ref, const std::string& kind) override;
    // Loading only turns JSON into values, so the three encoders have nothing to write and give
    // null.
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    Json encodeAsset(const Trackable*, const std::string&) override { return nullptr; }
    std::string componentTypeName(const std::type_info& type) override { return demangled(type); }
    void error(const std::string& reason) override;

    Builder& builder;
    Scope* scope = nullptr;
    std::string objectPath, component;

private:
    Object* lookup(const std::string& path, const char* what);
};

const std::set<std::string> kObjectKeys = {"name",     "tag",   "layer",      "active",  "position",
                                           "rotation", "scale", "components", "children"};
// An instance may also add components and children of its own, which come on top of what the
// prefab holds.
const std::set<std::string> kInstanceKeys = {"prefab",   "name",  "tag",        "layer",    "active",   "position",
                                             "rotation", "scale", "components", "children", "overrides"};
// There is no "children" here: an override changes objects that exist and can't add new ones. Its
// "components" is an object keyed by type, not a list as in the other two sets.
const std::set<std::string> kOverrideKeys = {"name",     "tag",      "layer", "active",
                                             "position", "rotation", "scale", "components"};

// Holds the state of one load. Building creates the objects and components and queues their fields
// in pending, then readAll() fills them in. Callers wrap both steps between beginConstruction()
// and endConstruction().
class Builder {
public:
    // ctx gets a reference to a builder whose later members are not constructed yet, which works
    // because its constructor only stores the reference.
    Builder(World& world, ContentErrors& errors) : world(world), errors(errors), ctx(*this) {}

    World& world;
    ContentErrors& errors;
    LoadContext ctx;
    // Each Scope is allocated on its own, so the pointers to it in pending and in ctx stay valid
    // when nested prefabs make this vector grow.
    std::vector<std::unique_ptr<Scope>> scopes;
    // Order matters: a prefab's own fields are queued before the overrides of its instance, so the
    // override is read later and wins.
    std::vector<PendingFields> pending;
    // Names of the prefabs being built right now, outermost first. buildInstance() searches it to
    // stop a prefab that contains itself.
    std::vector<std::string> prefabStack;

    // Never created from here: a load can run inside a system's hook while the world walks its
    // systems. Without one there is no content root, so nothing could be found anyway.
    AssetObject* findAsset(const std::string& name, const std::string& kind, std::string& reason) {
        Resources* resources = world.findSystem<Resources>();
        if (!resources) {
            reason = "no content root is set, cannot load \"" + name + "\"";
            return nullptr;
        }
        // On failure the caller puts reason into its own report, which adds the object path or
        // field that asked for the asset.
        return resources->findAsset(name, kind, errors, reason);
    }

    // Problems go to both the list and the world's log, so they are still logged when the caller
    // of instantiate() passed no list.
    void report(const Scope& scope, const std::string& path, const std::string& type, const std::string& field,
                const std::string& reason) {
        ContentError e{scope.file, path, type, "", field, reason};
        errors.add(e);
        world.log().error(e.text());
    }

    Scope& newScope(const std::string& file, std::shared_ptr<const Json> keep) {
        scopes.push_back(std::make_unique<Scope>());
        scopes.back()->file = file;
        scopes.back()->keep = std::move(keep);
        return *scopes.back();
    }

    std::vector<Object*> buildFile(const Json& tree, Scope& scope, Object* parent) {
        std::vector<Object*> roots;
        // The shape check writes to a list of its own, and its entries then pass through report(),
        // so that they reach the log as well as the caller's list.
        ContentErrors shape;
        if (!checkObjectTreeShape(tree, scope.file, shape)) {
            for (auto& e : shape.list()) report(scope, e.objectPath, e.component, e.field, e.reason);
            return roots;
        }
        for (auto it = tree.begin(); it != tree.end(); ++it)
            if (it.key() != "objects" && !reserved(it.key())) report(scope, "", "", it.key(), "unknown key");
        // The path starts empty even when there is a parent: names in the file are relative to the
        // file's own roots, wherever the tree is attached. A node that fails is left out and its
        // siblings are still built.
        for (auto& node : tree["objects"])
            if (Object* o = buildNode(node, scope, parent, "")) roots.push_back(o);
        return roots;
    }

    // An unknown key is reported but doesn't stop the build. Keys starting with '$' pass, so
    // comments may stand on any node.
    void checkKeys(const Json& node, const std::set<std::string>& allowed, const Scope& scope,
                   const std::string& path) {
        for (auto it = node.begin(); it != node.end(); ++it)
            if (!allowed.count(it.key()) && !reserved(it.key())) report(scope, path, "", it.key(), "unknown key");
    }

    // Reads one optional key and applies it only if the read was clean. An absent key leaves the
    // property as it is, which is what lets instances and overrides name only what they change.
    template <class T, class Apply>
    void readProp(const Json& node, const char* key, T start, Apply apply) {
        auto it = node.find(key);
        if (it == node.end()) return;
        ctx.fieldPath = {key};
        T value = start;
        // Success is judged by the error count: if it was 3 before the read and is 4 after, the
        // codec reported something through ctx and the value is dropped.
        size_t before = errors.size();
        Codec<T>::read(*it, value, ctx);
        if (errors.size() == before) apply(value);
        ctx.fieldPath.clear();
    }

    // withName is true only for overrides. buildNode() and buildInstance() handle the name
    // themselves, because the object's path depends on it, and reading it again here would report
    // a bad name twice.
    void applyProps(Object& o, const Json& node, Scope& scope, const std::string& path, bool withName) {
        ctx.at(&scope, path, "");
        if (withName) readProp(node, "name", o.name, [&](const std::string& v) { o.name = v; });
        readProp(node, "tag", o.tag(), [&](const std::string& v) { o.setTag(v); });
        readProp(node, "layer", o.layer, [&](int v) { o.layer = v; });
        readProp(node, "active", o.activeSelf(), [&](bool v) { o.setActive(v); });
        Transform& t = o.transform();
        // Placement is local to the parent, unlike the world pose that buildPrefab() may set
        // afterwards.
        readProp(node, "position", t.localPosition(), [&](const Vec3& v) { t.setLocalPosition(v); });
        readProp(node, "rotation", t.localRotation(), [&](const Quat& v) { t.setLocalRotation(v); });
        readProp(node, "scale", t.localScale(), [&](const Vec3& v) { t.setLocalScale(v); });
    }

    // Applied at once instead of waiting for readAll(), so the component has its enabled state
    // before any field is read.
    void applyEnabled(Component& c, const Json& node, Scope& scope, const std::string& path, const std::string& type) {
        ctx.at(&scope, path, type);
        readProp(node, "$enabled", c.enabled(), [&](bool v) { c.setEnabled(v); });
    }

    // Builds one node with everything below it and returns null if the node can't be built at all.
    // A wrong name, key or property is only reported, and the object is still made.
    Object* buildNode(const Json& node, Scope& scope, Object* parent, const std::string& parentPath) {
        if (!node.is_object()) {
            report(scope, parentPath, "", "", "expected an object {\"name\": ...}, got " + brief(node));
            return nullptr;
        }
        if (node.contains("prefab")) return buildInstance(node, scope, parent, parentPath);
        // Stays in use when the name is absent or isn't a text, so the object still gets a path
        // for later messages.
        std::string name = "Object";
        if (auto it = node.find("name"); it != node.end()) {
            if (it->is_string())
                name = it->get<std::string>();
            else
                report(scope, join(parentPath, name), "", "name", "expected a text, got " + brief(*it));
        }
        Object* o = world.createObject(name, parent);
        std::string path = join(parentPath, name);
        // Registered before its components and children are built; references are looked up later,
        // in readAll(), so they may also point to nodes further down the file.
        scope.add(path, o);
        if (parentPath.empty()) scope.roots.emplace_back(name, o);
        checkKeys(node, kObjectKeys, scope, path);
        applyProps(*o, node, scope, path, false);
        buildParts(*o, node, scope, path);
        return o;
    }

    // Shared by plain objects and prefab instances. For an instance it runs on the finished prefab
    // root, so the lists here add to the prefab's parts and don't replace them.
    void buildParts(Object& o, const Json& node, Scope& scope, const std::string& path) {
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array())
                report(scope, path, "", "components", "expected a list of components");
            else
                for (auto& c : *it) buildComponent(o, c, scope, path);
        }
        if (auto it = node.find("children"); it != node.end()) {
            if (!it->is_array())
                report(scope, path, "", "children", "expected a list of objects");
            else
                for (auto& c : *it) buildNode(c, scope, &o, path);
        }
    }

    void buildComponent(Object& o, const Json& node, Scope& scope, const std::string& path) {
        // Only an object is searched for "$type"; any other value takes end() and falls into the
        // report below.
        auto type = node.is_object() ? node.find("$type") : node.end();
        if (!node.is_object() || type == node.end() || !type->is_string()) {
            report(scope, path, "", "", "expected a component {\"$type\": \"Name\", ...}, got " + brief(node));
            return;
        }
        std::string name = type->get<std::string>();
        // The object already has its transform, so a component entry for one is refused rather
        // than added as a second.
        if (name == "Transform") {
            report(scope, path, name, "", "the transform is set with the object's position, rotation and scale");
            return;
        }
        Component* c = world.types().has(name) ? o.addComponentByName(name) : nullptr;
        if (!c) {
            report(scope, path, name, "", "unknown component type \"" + name + "\"");
            return;
        }
        applyEnabled(*c, node, scope, path, name);
        // Stores the address of the JSON node, not a copy, so the tree must stay alive and
        // unchanged until readAll().
        pending.push_back({c, &node, &scope, path, name});
    }

    // Gives the outer file its own names for the objects of a prefab. They are already registered
    // in the prefab's scope under its paths, so one object can be "Squad/Leader" there and
    // "Level/Blue/Leader" here.
    void registerSubtree(Scope& scope, const std::string& path, Object* o) {
        scope.add(path, o);
        for (auto& c : o->children()) registerSubtree(scope, path + "/" + c->name, c.get());
    }

    Object* buildPrefabRoot(const Prefab& prefab, Object* parent) {
        // A new scope per instance keeps the names of two copies apart: each copy's inner
        // references find its own objects. Errors in the prefab's content also carry the prefab's
        // file.
        Scope& inner = newScope(prefab.file, prefab.tree);
        const Json& tree = *prefab.tree;
        if (!tree.is_object() || !tree.contains("objects") || !tree["objects"].is_array() ||
            tree["objects"].size() != 1) {
            report(inner, "", "", "objects", "a prefab has exactly one root object");
            return nullptr;
        }
        // Pushed only while the root is built, so the same prefab may appear twice side by side;
        // only nesting inside itself counts as a cycle.
        prefabStack.push_back(prefab.name);
        Object* root = buildNode((*prefab.tree)["objects"][0], inner, parent, "");
        prefabStack.pop_back();
        return root;
    }

    // Order matters here: build the prefab, settle the root's name, register the paths, then apply
    // properties, overrides and added parts. As overrides run before buildParts(), they reach what
    // the prefab brought and not the components or children this node adds.
    Object* buildInstance(const Json& node, Scope& scope, Object* parent, const std::string& parentPath) {
        const Json& ref = node["prefab"];
        // A name for messages until the root exists: the node's name, else the prefab's, else "?".
        // Under "Level", a node with only "prefab": "Squad" is reported as "Level/Squad".
        std::string label = join(parentPath, node.contains("name") && node["name"].is_string()
                                                 ? node["name"].get<std::string>()
                                                 : (ref.is_string() ? ref.get<std::string>() : std::string("?")));
        if (!ref.is_string()) {
            report(scope, label, "", "prefab", "expected a prefab name, got " + brief(ref));
            return nullptr;
        }
        std::string reason;
        auto* prefab = dynamic_cast<Prefab*>(findAsset(ref.get<std::string>(), Prefab::kAssetKind, reason));
        if (!prefab) {
            report(scope, label, "", "prefab", "missing prefab: " + reason);
            return nullptr;
        }
        // If A holds B and B holds A, the stack is A, B when A comes up again, and the message
        // reads "A -> B -> A". Without this check the build would recurse without end.
        if (std::find(prefabStack.begin(), prefabStack.end(), prefab->name) != prefabStack.end()) {
            std::string chain;
            for (auto& p : prefabStack) chain += p + " -> ";
            report(scope, label, "", "prefab", "prefab cycle: " + chain + prefab->name);
            return nullptr;
        }
        Object* root = buildPrefabRoot(*prefab, parent);
        if (!root) return nullptr;
        ctx.at(&scope, label, "");
        readProp(node, "name", root->name, [&](const std::string& v) { root->name = v; });
        // Uses the root's final name: the one given by this node, or the prefab's own if the node
        // has none or a bad one. Override keys have to start with this path.
        std::string path = join(parentPath, root->name);
        registerSubtree(scope, path, root);
        if (parentPath.empty()) scope.roots.emplace_back(root->name, root);
        checkKeys(node, kInstanceKeys, scope, path);
        applyProps(*root, node, scope, path, false);
        applyOverrides(*root, node, scope, path);
        buildParts(*root, node, scope, path);
        return root;
    }

    // Override keys are paths as this file names them, so they start with the instance's name.
    void applyOverrides(Object& root, const Json& node, Scope& scope, const std::string& path) {
        auto ov = node.find("overrides");
        if (ov == node.end()) return;
        if (!ov->is_object()) {
            report(scope, path, "", "overrides", "expected an object of {\"Path\": {...}}");
            return;
        }
        // Targets first: an override may rename an object another key names.
        std::vector<std::pair<Ref<Object>, const Json*>> targets;
        std::vector<std::string> keys;
        for (auto it = ov->begin(); it != ov->end(); ++it) {
            const std::string& key = it.key();
            // For the instance "Level/Squad" the prefix has 11 characters. The key
            // "Level/Squad/Leader" matches "Level/Squad/" in its first 12, and find() gets
            // "Leader". The added slash keeps "Level/Squad2" from matching.
            std::string prefix = path.empty() ? root.name : path;
            Object* target = nullptr;
            if (key == prefix)
                target = &root;
            else if (key.size() > prefix.size() + 1 && key.compare(0, prefix.size() + 1, prefix + "/") == 0)
                target = root.find(key.substr(prefix.size() + 1));
            if (!target) {
                report(scope, key, "", "overrides",
                       "override target not found: paths start with the instance \"" + prefix + "\"");
                continue;
            }
            targets.emplace_back(target, &it.value());
            keys.push_back(key);
        }
        for (size_t i = 0; i < targets.size(); ++i)
            if (Object* t = targets[i].first.get()) applyOverride(*t, *targets[i].second, scope, keys[i]);
    }

    // Changes one object that exists. Properties are set at once, component fields are queued, and
    // a bad component entry is reported without stopping the others.
    void applyOverride(Object& target, const Json& value, Scope& scope, const std::string& key) {
        if (!value.is_object()) {
            report(scope, key, "", "overrides", "expected an object of changes, got " + brief(value));
            return;
        }
        checkKeys(value, kOverrideKeys, scope, key);
        applyProps(target, value, scope, key, true);
        auto comps = value.find("components");
        if (comps == value.end()) return;
        if (!comps->is_object()) {
            report(scope, key, "", "components", "expected an object of {\"Type\": {fields}} or {\"Type[1]\": ...}");
            return;
        }
        for (auto it = comps->begin(); it != comps->end(); ++it) {
            std::string type = it.key();
            int index = 0;
            // "Light[2]" has its bracket at 5 and a length of 8, so one digit is taken, "2", which
            // means the third Light. A plain "Light" means index 0.
            if (auto open = type.find('['); open != std::string::npos && type.back() == ']') {
                std::string digits = type.substr(open + 1, type.size() - open - 2);
                if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
                    report(scope, key, type, "", "expected \"Type\" or \"Type[n]\"");
                    continue;
                }
                index = std::stoi(digits);
                type = type.substr(0, open);
            }
            if (type == "Transform") {
                report(scope, key, type, "", "the transform is overridden with position, rotation and scale");
                continue;
            }
            Component* found = nullptr;
            int n = 0;
            // n grows only on a match of type, because && stops before n++ otherwise. For index 1
            // the first match compares 0 and moves on, and the second compares 1 and is taken.
            // Destroyed components don't count.
            for (auto& c : target.allComponents())
                if (!c->isDestroyed() && typeNameOf(*c) == type && n++ == index) {
                    found = c.get();
                    break;
                }
            if (!found) {
                report(scope, key, it.key(), "", "no such component on the object to override");
                continue;
            }
            if (!it.value().is_object()) {
                report(scope, key, type, "", "expected an object of fields, got " + brief(it.value()));
                continue;
            }
            applyEnabled(*found, it.value(), scope, key, type);
            // Queued with the scope of the file that holds the override, so its references use
            // that file's paths and not the prefab's.
            pending.push_back({found, &it.value(), &scope, key, type});
        }
    }

    // Fields go last, once every object of the whole tree exists, so references can point anywhere.
    void readAll() {
        for (auto& p : pending) {
            Component* c = p.component.get();
            if (!c) continue;
            ctx.at(p.scope, p.objectPath, p.typeName);
            readFields(*c, *p.fields, ctx);
        }
        pending.clear();
    }
};

void LoadContext::error(const std::string& reason) {
    builder.report(*scope, objectPath, component, fieldPathText(), reason);
}

// Finds an object by path in one of two ways: from a scene's root with a leading '/', or among the
// names of the current file. A failure is reported here, so callers just return null.
Object* LoadContext::lookup(const std::string& path, const char* what) {
    if (!path.empty() && path.front() == '/') {
        std::string rest = path.substr(1);
        // The active scene is tried first and wins if both scenes have the path. A lone "/" names
        // no object and is reported as dangling.
        Object* o = rest.empty() ? nullptr : builder.world.activeScene().find(rest);
        if (!o && !rest.empty()) o = builder.world.persistentScene().find(rest);
        if (!o)
            error(std::string("dangling reference: no ") + what + " \"" + path +
                  "\" in the active or persistent scene");
        return o;
    }
    // The recorded path comes first, since it still works after a rename. An entry whose object is
    // gone is passed over.
    if (auto it = scope->paths.find(path); it != scope->paths.end() && it->second) return it->second.get();
    // Falls back to walking the live tree from the roots: "Runner/Model/Head" splits into the root
    // "Runner" and the rest "Model/Head". A root of that name without the rest doesn't end the
    // search, as another may share the name.
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto& [name, root] : scope->roots) {
        if (name != head || !root) continue;
        if (slash == std::string::npos) return root.get();
        if (Object* o = root->find(path.substr(slash + 1))) return o;
    }
    error(std::string("dangling reference: no ") + what + " \"" + path + "\" in " + scope->file);
    return nullptr;
}

Object* LoadContext::resolveObject(const Json& ref) {
    if (!ref.is_object() || ref.size() != 1 || !ref.contains("object") || !ref["object"].is_string()) {
        error("expected an object reference {\"object\": \"Path\"}, got " + brief(ref));
        return nullptr;
    }
    return lookup(ref["object"].get<std::string>(), "object");
}

// Candidates are narrowed first by the named type or the field's type, then by accepts, and only
// then is index applied. So index 1 means the second component that fits, not the second on the
// object.
Component* LoadContext::resolveComponentOf(const Json& ref, const std::string& typeName, bool (*accepts)(Component*)) {
    bool shape = ref.is_object() && ref.contains("object") && ref["object"].is_string();
    // Any other key makes the whole reference invalid, so a misspelled "index" is reported instead
    // of quietly giving the first component.
    if (shape)
        for (auto it = ref.begin(); it != ref.end(); ++it)
            shape = shape && (it.key() == "object" || (it.key() == "component" && it->is_string()) ||
                              (it.key() == "index" && it->is_number_integer() && it->get<int64_t>() >= 0));
    if (!shape) {
        error("expected a component reference {\"object\": \"Path\", \"component\": \"Type\", \"index\": n}, got " +
              brief(ref));
        return nullptr;
    }
    Object* o = lookup(ref["object"].get<std::string>(), "object");
    if (!o) return nullptr;
    std::string named = ref.value("component", std::string());
    size_t index = ref.value("index", static_cast<size_t>(0));
    std::string wanted = named.empty() ? typeName : named;
    // Without a named type the field's own type decides, subclasses included.
    std::vector<Component*> found;
    for (auto& c : o->allComponents()) {
        if (c->isDestroyed()) continue;
        bool match = !named.empty() ? typeNameOf(*c) == named : accepts ? accepts(c.get()) : typeNameOf(*c) == typeName;
        if (match) found.push_back(c.get());
    }
    const std::string& at = ref["object"].get_ref<const std::string&>();
    if (found.empty()) {
        error("dangling reference: no " + wanted + " on \"" + at + "\"");
        return nullptr;
    }
    // The named type exists on the object but may not fit the field; a message of its own tells
    // this apart from a component that isn't there.
    if (!named.empty() && accepts) {
        std::erase_if(found, [&](Component* c) { return !accepts(c); });
        if (found.empty()) {
            error("referenced component " + named + " is not a " + typeName);
            return nullptr;
        }
    }
    if (index >= found.size()) {
        error("dangling reference: \"" + at + "\" has " + std::to_string(found.size()) + " " + wanted + ", index " +
              std::to_string(index) + " is past them");
        return nullptr;
    }
    return found[index];
}

Trackable* LoadContext::resolveAsset(const Json& ref, const std::string& kind) {
    auto name = Resources::assetRefName(ref);
    if (!name) {
        error("expected an asset name or {\"asset\": \"Name\"}, got " + brief(ref));
        return nullptr;
    }
    std::string reason;
    AssetObject* a = builder.findAsset(*name, kind, reason);
    if (!a) error("missing asset: " + reason);
    return a;
}

// Shared by both prefab forms of instantiate(). Returns null for a prefab without world or tree,
// when the root can't be built, or when the root is gone by the end of construction.
Object* buildPrefab(const Prefab& prefab, Object* parent, const std::optional<Pose>& pose, ContentErrors* errors) {
    if (!prefab.world || !prefab.tree) return nullptr;
    World& world = *prefab.world;
    ContentErrors local;
    Builder builder(world, errors ? *errors : local);
    world.beginConstruction();
    Object* root = builder.buildPrefabRoot(prefab, parent);
    if (root && pose) {
        // Set after the root is built, so the given world pose replaces the position and rotation
        // from the file. The scale stays as the file has it.
        root->transform().setPosition(pose->position);
        root->transform().setRotation(pose->rotation);
    }
    builder.readAll();
    // Held as a Ref across endConstruction(), because lifecycle hooks may destroy the new object;
    // the caller then gets null instead of a dangling pointer.
    Ref<Object> alive(root);
    world.endConstruction();
    return alive.get();
}

}  // namespace

std::vector<Object*> buildObjectTree(World& world, const Json& tree, const std::string& file, ContentErrors& errors,
                                     Object* parent) {
    Builder builder(world, errors);
    world.beginConstruction();
    // No shared ownership is needed: the scope and every pointer into the tree end with this call,
    // while the caller still holds it.
    Scope& scope = builder.newScope(file, nullptr);
    std::vector<Ref<Object>> roots;
    for (Object* o : builder.buildFile(tree, scope, parent)) roots.emplace_back(o);
    builder.readAll();
    world.endConstruction();
    std::vector<Object*> out;
    // Roots destroyed before construction ended are left out, so the result can be shorter than
    // the file's list of objects.
    for (auto& r : roots)
        if (r) out.push_back(r.get());
    return out;
}

Object* instantiate(const Prefab& prefab, Object* parent, ContentErrors* errors) {
    return buildPrefab(prefab, parent, std::nullopt, errors);
}

Object* instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Object* parent,
                    ContentErrors* errors) {
    return buildPrefab(prefab, parent, Pose{position, rotation}, errors);
}

}  // namespace engine
