// Scene objects: a name, a tag, a shown flag, a place in the hierarchy, a transform and the
// components that give it behaviour. A parent owns its children; a scene owns its root objects.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {

class Scene;
class World;

// Something that has worked out a transform's local pose and puts it on the transform only when
// someone looks at it or changes it (an animator whose parts nobody reads headless). The transform
// asks it to settle before any of its values is read or set, so every reader sees what an eager
// write would have left.
class PoseSource {
public:
    // Puts what is owed on `t`; `t` no longer counts it as owed when this is called.
    virtual void settlePose(Transform& t) = 0;

protected:
    ~PoseSource() = default;
};

class Transform : public Component {
public:
    // Content shows or hides an object by wiring a call to its transform: "SetActive" (true/false).
    void reflect(Reflector& r) override;
    void setObjectActive(bool shown);

    Vec3 localPosition() const { return settled().localPos; }
    Quat localRotation() const { return settled().localRot; }
    Vec3 localScale() const { return settled().localScl; }
    Vec3 localEulerAngles() const { return settled().localRot.eulerAngles(); }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    void setLocalEulerAngles(const Vec3& degrees);

    // World placement, kept from the last time it was worked out until this transform or one of
    // its parents changes.
    Vec3 position() const { return placement().position; }
    Quat rotation() const { return placement().rotation; }
    Vec3 lossyScale() const { return placement().scale; }
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setEulerAngles(const Vec3& degrees) { setRotation(Quat::euler(degrees)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }

    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;

    Transform* parent() const;
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    // Null (with no crash) when the index is outside the children.
    Transform* child(int index) const;
    Transform* find(const std::string& path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);

    // A pose `source` has worked out for this transform and will put on it when it is first read or
    // set. One source at a time: what another still owes is settled first, so writes keep their order.
    void owePose(PoseSource& source);
    bool owesPoseTo(const PoseSource& source) const { return owedTo == &source; }
    bool owesPose() const { return owedTo != nullptr; }
    // `source` takes back what it owes without putting it on (it has newer values to owe instead).
    void forgivePose(const PoseSource& source) {
        if (owedTo == &source) owedTo = nullptr;
    }
    // Nothing watches this transform's placement or that of any below it, the few below it (if any)
    // have not worked theirs out since it last changed: putting a pose on it late changes nothing
    // anyone could have seen in between, and whoever asks one below first settles this one.
    bool standsAlone() const;
    // Local values as they stand, without settling; only for a pose source comparing its own write.
    Vec3 heldPosition() const { return localPos; }
    Quat heldRotation() const { return localRot; }
    Vec3 heldScale() const { return localScl; }

private:
    friend class Object;
    friend class Component;

    struct Placement {
        Vec3 position{};
        Quat rotation{};
        Vec3 scale = Vec3::one();
    };
    const Placement& placement() const {
        settled();
        if (worldStale()) refreshWorld();
        return cached;
    }
    const Transform& settled() const {
        if (owedTo) settle();
        return *this;
    }
    void settle() const;
    static bool unwatchedStaleBelow(const Object& o, int& budget);
    void refreshWorld() const;
    // This placement and every one below it in the hierarchy must be worked out again. Turned in
    // place: only this transform's own rotation changed (its children still move).
    void changed(bool turnedInPlace = false);

    Vec3 localPos{};
    Quat localRot{};
    Vec3 localScl = Vec3::one();
    mutable Placement cached;
    mutable PoseSource* owedTo = nullptr;
    // A stale transform's children are stale too, so marking stops at one that already is. Its
    // watchers are told once per kind of change: one that was only told of a turn in place still
    // hears of a move. The mark is the component's spare byte, set from the start: nothing is
    // worked out yet.
    enum Staleness : uint8_t { kFresh = 0, kTurned = 1, kStale = 2 };
    bool worldStale() const { return spareByte != kFresh; }
    void markStale(Staleness s) const { spareByte = s; }

public:
    Transform() { markStale(kStale); }
};

class Object : public Trackable {
public:
    Object(World& world, std::string name);
    ~Object() override;

    static constexpr const char* kUntagged = "Untagged";

    std::string name;
    int layer = 0;

private:
    mutable uint32_t hierarchyOrder = 0;  // depth-first place, numbered when a look-up needs it
    // Tags are few and every object has one: each object points at the one shared copy of its text.
    const std::string* tagName;
    static const std::string& sharedTag(std::string text);

public:
    // The world keeps its objects by tag, so the tag changes only through setTag.
    const std::string& tag() const { return *tagName; }
    void setTag(std::string value);

public:
    World& world() const { return *owningWorld; }
    Scene* scene() const { return owningScene; }
    Transform& transform() const { return *transformComponent; }

    bool activeSelf() const { return shown; }
    bool activeInHierarchy() const { return shownInHierarchy; }
    void setActive(bool value);
    bool compareTag(const std::string& t) const { return *tagName == t; }
    bool isDestroyed() const { return destroyRequested; }

    Object* parent() const { return parentObject; }
    const std::vector<std::unique_ptr<Object>>& children() const { return childObjects; }
    Object* child(int index) const;
    // Child path relative to this object, "Panel/Button"; null when any step is missing.
    Object* find(const std::string& path) const;
    // Path from the root of the scene, "Canvas/Panel/Button".
    std::string path() const;
    void setParent(Object* newParent, bool worldPositionStays = true);

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->emptyHooks |= Component::hooksLeftEmpty<T>();
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponentByName(const std::string& typeName);

    template <class T>
    T* getComponent() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyRequested) out.push_back(t);
        return out;
    }
    // Depth-first, this object first; hidden objects only when asked.
    template <class T>
    T* getComponentInChildren(bool includeHidden = false) const {
        if (!includeHidden && !shownInHierarchy) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : childObjects)
            if (auto* t = ch->getComponentInChildren<T>(includeHidden)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeHidden = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeHidden);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parentObject)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& allComponents() const { return components; }

private:
    friend class World;
    friend class Scene;
    friend class Transform;
    friend class Component;

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeHidden) const {
        if (!includeHidden && !shownInHierarchy) return;
        for (auto* t : getComponents<T>()) out.push_back(t);
        for (auto& ch : childObjects) ch->collectInChildren<T>(out, includeHidden);
    }
    void attach(std::unique_ptr<Component> c);
    void refreshHierarchyState(bool parentShown);
    void setSceneRecursive(Scene* s);

    World* owningWorld;
    Scene* owningScene = nullptr;
    Object* parentObject = nullptr;
    std::vector<std::unique_ptr<Object>> childObjects;
    std::vector<std::unique_ptr<Component>> components;
    Transform* transformComponent = nullptr;
    int transformWatchers = 0;  // components told when the world placement changes
    bool shown = true;
    bool shownInHierarchy = false;
    bool destroyRequested = false;
    bool retiring = false;  // its onDisable and onDestroy hooks are running or have run
};

}  // namespace engine
