// Copies of object trees: a template copied with its components, references inside the copied
// tree pointing into the copy and every other reference keeping its target.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Content.h"
#include "engine/ContentDetail.h"
#include "engine/World.h"

namespace engine {

using detail::demangled;
using detail::Pose;
using detail::typeNameOf;

namespace {

// Copies: references inside the original tree travel as indices into the copy, everything else
// as the very target it had.
class CopyContext : public ReflectContext {
public:
    CopyContext(World& world, ContentErrors& errors, std::string label)
        : world(world), errors(errors), label(std::move(label)) {}

    // Both id maps must be complete before the first field is written; a target not yet in them
    // would be taken as outside, and the copy would point back into the original.
    std::map<const Object*, size_t> objectIds;
    std::vector<Object*> objectCopies;
    std::map<const Component*, size_t> componentIds;
    std::vector<Ref<Component>> componentCopies;
    // Targets outside the tree wait here while the JSON carries just their index. The lists only
    // grow during a copy, so an index stays valid until its field is read.
    std::vector<Ref<Object>> outsideObjects;
    std::vector<Ref<Component>> outsideComponents;
    std::vector<Trackable*> assets;
    std::string objectPath, component;

    // A target in the copied tree becomes {"$copy": n}, with n its place in objectCopies; any
    // other is stored and becomes {"$keep": n}. resolveObject() undoes this, so the JSON has
    // meaning only together with this context.
    Json encodeObject(const Object* o) override {
        if (auto it = objectIds.find(o); it != objectIds.end()) return {{"$copy", it->second}};
        outsideObjects.emplace_back(const_cast<Object*>(o));
        return {{"$keep", outsideObjects.size() - 1}};
    }
    Json encodeComponent(const Component* c) override {
        if (auto it = componentIds.find(c); it != componentIds.end()) return {{"$copy", it->second}};
        outsideComponents.emplace_back(const_cast<Component*>(c));
        return {{"$keep", outsideComponents.size() - 1}};
    }
    Json encodeAsset(const Trackable* a, const std::string&) override {
        assets.push_back(const_cast<Trackable*>(a));
        return {{"$asset", assets.size() - 1}};
    }
    Object* resolveObject(const Json& ref) override {
        if (auto i = index(ref, "$copy", objectCopies.size())) return objectCopies[*i];
        if (auto i = index(ref, "$keep", outsideObjects.size())) return outsideObjects[*i].get();
        return nullptr;
    }
    // Gives null if the copy was never made or is gone, so a reference to a component that
    // couldn't be copied ends up empty.
    Component* resolveComponent(const Json& ref, const std::string&) override {
        if (auto i = index(ref, "$copy", componentCopies.size())) return componentCopies[*i].get();
        if (auto i = index(ref, "$keep", outsideComponents.size())) return outsideComponents[*i].get();
        return nullptr;
    }
    Trackable* resolveAsset(const Json& ref, const std::string&) override {
        auto i = index(ref, "$asset", assets.size());
        return i ? assets[*i] : nullptr;
    }
    std::string componentTypeName(const std::type_info& type) override { return demangled(type); }
    void error(const std::string& reason) override {
        ContentError e{label, objectPath, component, "", fieldPathText(), reason};
        errors.add(e);
        world.log().error(e.text());
    }

private:
    // Gives an index only if the key is there, holds an unsigned number and lies inside the list:
    // with 3 entries, 2 is accepted and 3 is not. This lets callers try "$copy" and then "$keep".
    static std::optional<size_t> index(const Json& ref, const char* key, size_t size) {
        if (!ref.is_object() || !ref.contains(key) || !ref[key].is_number_unsigned()) return std::nullopt;
        size_t i = ref[key].get<size_t>();
        return i < size ? std::optional<size_t>(i) : std::nullopt;
    }

    World& world;
    ContentErrors& errors;
    std::string label;
};

// First pass: creates the objects and components of the tree, parent before child, and records
// their ids. Fields are left to copyTree(), which gets the component pairs to fill through pairs.
// Destroyed components and children are skipped.
Object* copyObjects(const Object& src, Object* parent, CopyContext& ctx,
                    std::vector<std::pair<Component*, Ref<Component>>>& pairs) {
    World& world = src.world();
    Object* dst = world.createObject(src.name, parent);
    // The id is the position that the next line fills, so these two must stay together and in this
    // order.
    ctx.objectIds[&src] = ctx.objectCopies.size();
    ctx.objectCopies.push_back(dst);
    dst->setTag(src.tag());
    dst->layer = src.layer;
    dst->transform().setLocalPosition(src.transform().localPosition());
    dst->transform().setLocalRotation(src.transform().localRotation());
    dst->transform().setLocalScale(src.transform().localScale());
    dst->setActive(src.activeSelf());
    for (auto& c : src.allComponents()) {
        if (c->isDestroyed()) continue;
        ctx.componentIds[c.get()] = ctx.componentCopies.size();
        // The new object already has a transform, so it is matched with the original's and not
        // added again. It needs no pair, as its local values were set above.
        if (c.get() == &src.transform()) {
            ctx.componentCopies.emplace_back(&dst->transform());
            continue;
        }
        std::string type = world.types().nameOf(*c);
        Component* copy = type.empty() ? nullptr : dst->addComponentByName(type);
        // Stored even when null, to keep later ids in step: otherwise the next component would
        // take the same index, and references to the failed one would land on it.
        ctx.componentCopies.emplace_back(copy);
        if (!copy) {
            ctx.objectPath = src.path();
            ctx.component = c->typeName();
            ctx.fieldPath.clear();
            ctx.error("cannot copy this component: its type is not registered");
            continue;
        }
        copy->setEnabled(c->enabled());
        pairs.emplace_back(c.get(), copy);
    }
    for (auto& child : src.children())
        if (!child->isDestroyed()) copyObjects(*child, dst, ctx, pairs);
    return dst;
}

// Second pass: each component's fields are written to JSON and read straight back into its copy
// through the same context. As all copies exist by then, references between them work in any
// direction, cycles included.
Object* copyTree(const Object& original, Object* parent, const std::optional<Pose>& pose, ContentErrors* errors) {
    World& world = original.world();
    ContentErrors local;
    // The label stands where a loaded file's name would be, so a message says which object was
    // being copied.
    CopyContext ctx(world, errors ? *errors : local, "copy of \"" + original.path() + "\"");
    std::vector<std::pair<Component*, Ref<Component>>> pairs;
    world.beginConstruction();
    Object* root = copyObjects(original, parent, ctx, pairs);
    // The world pose replaces the local position and rotation taken from the original, and the
    // copied local scale remains.
    if (pose) {
        root->transform().setPosition(pose->position);
        root->transform().setRotation(pose->rotation);
    }
    for (auto& [from, to] : pairs) {
        if (!to) continue;
        // Errors name the original's path and component, for the write as well as the read.
        ctx.objectPath = from->object().path();
        ctx.component = typeNameOf(*from);
        ctx.fieldPath.clear();
        Json fields = writeFields(*from, ctx);
        // Reading starts from an empty field path, so nothing left by the write can get into its
        // messages.
        ctx.fieldPath.clear();
        readFields(*to.get(), fields, ctx);
    }
    // As with prefabs, the root may be destroyed while construction ends, and the Ref then gives
    // null.
    Ref<Object> alive(root);
    world.endConstruction();
    return alive.get();
}

}  // namespace

Object* instantiate(const Object& original, Object* parent, ContentErrors* errors) {
    // Without a pose the root keeps the original's local transform, so under another parent it can
    // stand elsewhere in the world.
    return copyTree(original, parent, std::nullopt, errors);
}

Object* instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent,
                    ContentErrors* errors) {
    return copyTree(original, parent, Pose{position, rotation}, errors);
}

}  // namespace engine
