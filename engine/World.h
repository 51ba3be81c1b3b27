// The world: scenes and their objects, time, the frame loop and the services of the platform.
// `step(frameSeconds)` runs one frame; tests and scenarios call it with fixed frame times and the
// player's build with the real clock. The stage order is written down in docs/engine.md.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Store.h"
#include "engine/Time.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex) : sceneName(std::move(name)), index(buildIndex) {}
    const std::string& name() const { return sceneName; }
    int buildIndex() const { return index; }
    const std::vector<std::unique_ptr<Object>>& roots() const { return rootObjects; }
    // Path from a root, "Canvas/Panel/Button"; hidden objects are found too.
    Object* find(const std::string& path) const;

private:
    friend class World;
    friend class Object;
    friend class Transform;
    std::string sceneName;
    int index;
    std::vector<std::unique_ptr<Object>> rootObjects;
};

// A part of the platform that takes part in the frame loop (physics, tweens, UI input, ...).
// The engine's systems are made with the world, in one fixed sequence (World::installSystems in
// engine/Systems.cpp, shown in docs/engine.md), and each stage calls them in that sequence; tests,
// scenarios, headless play and the window all run the same one. A system that is not part of the
// sequence joins at its end when first asked for.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void beforeFrame() {}
    virtual void physicsStep(float /*stepSeconds*/) {}
    virtual void afterRoutines() {}
    virtual void endOfFrame() {}
    // A component is about to be destroyed or its object left the world.
    virtual void componentGone(Component*) {}
};

// Factories for components by type name, so content can name the components it attaches.
class TypeRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    template <class T>
    void add(const std::string& name) {
        factories[name] = []() -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            c->emptyHooks |= Component::hooksLeftEmpty<T>();
            return c;
        };
        names[std::type_index(typeid(T))] = name;
    }
    std::unique_ptr<Component> create(const std::string& name) const {
        auto it = factories.find(name);
        return it == factories.end() ? nullptr : it->second();
    }
    bool has(const std::string& name) const { return factories.count(name) != 0; }
    std::string nameOf(const Component& c) const;
    std::vector<std::string> allNames() const;

    // Asset kinds ("Material", "AudioClip", ...) that content files can define.
    using AssetFactory = std::function<std::unique_ptr<AssetObject>()>;
    template <class T>
    void addAsset() {
        assetFactories[T::kAssetKind] = [] { return std::make_unique<T>(); };
    }
    std::unique_ptr<AssetObject> createAsset(const std::string& kind) const {
        auto it = assetFactories.find(kind);
        return it == assetFactories.end() ? nullptr : it->second();
    }
    bool hasAsset(const std::string& kind) const { return assetFactories.count(kind) != 0; }

private:
    std::map<std::string, AssetFactory> assetFactories;
    std::map<std::string, Factory> factories;
    std::map<std::type_index, std::string> names;
};

class World {
public:
    explicit World(uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return clock; }
    const Time& time() const { return clock; }
    Log& log() { return logger; }
    Random& random() { return rng; }
    RoutineScheduler& routines() { return scheduler; }
    TypeRegistry& types() { return registry; }
    const TypeRegistry& types() const { return registry; }

    KeyValueStore& store() { return *storeImpl; }
    void setStore(std::unique_ptr<KeyValueStore> s) { storeImpl = std::move(s); }

    template <class T>
    T& system() {
        if (T* found = findSystem<T>()) return *found;
        auto made = std::make_unique<T>(*this);
        T& ref = *made;
        systems.push_back(std::move(made));
        return ref;
    }
    // Game code asks for systems many times a frame: each type's answer is kept once found
    // (systems are only ever added, and all go together with the world).
    template <class T>
    T* findSystem() const {
        size_t slot = systemSlot<T>();
        if (slot < systemsByType.size() && systemsByType[slot]) return static_cast<T*>(systemsByType[slot]);
        for (auto& s : systems)
            if (auto* t = dynamic_cast<T*>(s.get())) {
                if (!tearingDown) {
                    if (systemsByType.size() <= slot) systemsByType.resize(slot + 1, nullptr);
                    systemsByType[slot] = t;
                }
                return t;
            }
        return nullptr;
    }

    Scene& activeScene() { return *active; }
    Scene& persistentScene() { return *persistent; }
    // Unloads every object of the active scene at once and starts an empty one.
    Scene& replaceActiveScene(const std::string& name, int buildIndex);

    // A new shown object, a root of the active scene or a child of `parent`.
    Object* createObject(const std::string& name, Object* parent = nullptr);
    // Marks for destruction at the end of this frame; null and repeated calls are harmless.
    void destroy(Object* object);
    void destroy(Component* component);
    // Destroys at once: onDisable and onDestroy run, the object leaves the hierarchy and every Ref
    // to it reads null. Its memory goes at the next stage boundary of the frame loop, where none
    // of its hooks or routines can be on the stack, so the caller may be one of them.
    void destroyImmediate(Object* object);
    void destroyImmediate(Component* component);
    // Moves a root object (or the root of the given object) into the scene that survives loads.
    void dontDestroyOnLoad(Object* object);

    // While constructing, objects and components get no lifecycle calls; ending the batch
    // delivers awake and enable to everything built in it, after all fields and references are set.
    void beginConstruction();
    void endConstruction();
    bool constructing() const { return constructionDepth > 0; }

    // Runs once at the end of this frame, after the deferred destroys (scene switches use it).
    void atEndOfFrame(std::function<void()> fn) { endOfFrameCalls.push_back(std::move(fn)); }

    // Look-ups over the active scene, then the persistent one. find() and the tag look-ups see
    // shown objects only; a name with '/' is a path from a root.
    Object* find(const std::string& nameOrPath) const;
    Object* findWithTag(const std::string& tag) const;
    std::vector<Object*> findAllWithTag(const std::string& tag) const;
    // Both cost what they find, not the size of the scene: the world keeps the components of each
    // type asked for. Results come in hierarchy order, components in their object's order.
    template <class T>
    T* findObjectOfType(bool includeHidden = false) const {
        if constexpr (std::is_base_of_v<T, Transform>) {
            for (Object* o : allObjects())
                if ((includeHidden || o->activeInHierarchy()) && !o->isDestroyed())
                    if (auto* t = o->getComponent<T>()) return t;
            return nullptr;
        } else {
            std::vector<Component*> found = ofType(membersOf<T>(), includeHidden, true);
            return found.empty() ? nullptr : dynamic_cast<T*>(found.front());
        }
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeHidden = false) const {
        std::vector<T*> out;
        if constexpr (std::is_base_of_v<T, Transform>) {
            for (Object* o : allObjects())
                if ((includeHidden || o->activeInHierarchy()) && !o->isDestroyed())
                    for (auto* t : o->getComponents<T>()) out.push_back(t);
        } else {
            for (Component* c : ofType(membersOf<T>(), includeHidden, false)) out.push_back(dynamic_cast<T*>(c));
        }
        return out;
    }
    // The same without the ordering, for look-ups that narrow the list down first.
    template <class T>
    std::vector<T*> findObjectsOfTypeInAnyOrder(bool includeHidden = false) const {
        static_assert(!std::is_base_of_v<T, Transform>, "transforms are not kept by type");
        std::vector<T*> out;
        for (Component* c : ofType(membersOf<T>(), includeHidden, false, false)) out.push_back(dynamic_cast<T*>(c));
        return out;
    }
    // Puts components in hierarchy order (their objects depth-first, then their place on the object).
    void sortByHierarchy(std::vector<Component*>& list) const;
    template <class T>
    void sortByHierarchy(std::vector<T*>& list) const {
        std::vector<Component*> plain(list.begin(), list.end());
        sortByHierarchy(plain);
        for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<T*>(plain[i]);
    }
    // Goes up whenever a component of type T is created or destroyed, so that a reader can keep
    // what it found until then.
    template <class T>
    uint64_t changesOfType() const {
        return membersOf<T>().changes;
    }
    // Every object of both scenes, depth-first in hierarchy order.
    std::vector<Object*> allObjects() const;

    void step(float frameSeconds);
    // Inside step(): a hook, routine or system of the frame loop is running.
    bool stepping() const { return stepDepth > 0; }
    // Objects and components destroyed but not yet freed (they go at the next stage boundary).
    size_t awaitingRelease() const { return buriedObjects.size() + buriedComponents.size(); }
    // Frees them now; does nothing inside a frame, where the next stage boundary does it.
    void freeDestroyed() {
        if (stepDepth == 0) freeBuried();
    }

    // Used by Object and Component; not for game code.
    void registerComponent(Component* c);
    void unregisterComponent(Component* c);
    void deliverAwakeAndEnable(Component* c);
    void deliverDisable(Component* c);
    // The hierarchy's order changed (an object was created, moved to another parent or place).
    void hierarchyChanged() { ++hierarchyVersion; }
    // An object moved to another parent, or a component was marked for destruction: what hangs
    // below an object may have changed.
    void attachmentsChanged() {
        ++hierarchyVersion;
        ++attachmentVersion;
    }
    uint64_t attachmentChanges() const { return attachmentVersion; }
    // A component may have become active / can no longer be active: the frame loop's hook lists.
    void listHooks(Component* c);
    void unlistHooks(Component* c);
    // An object's tag changes (Object::setTag, and its destructor back to the default).
    void retag(Object& o, const std::string& from, const std::string& to);

    // Goes up whenever a component or object may have become active or inactive (created, enabled,
    // shown, disabled, hidden, destroyed), the hierarchy's order changed or a tag changed: a look-up
    // over those can keep its answer until then.
    uint64_t activityVersion() const { return activations + deactivations + hierarchyVersion + tagVersion; }
    // Where Camera::main keeps what it found, and the activityVersion it found it at.
    struct Remembered {
        Ref<Component> component;
        uint64_t version = 0;
        bool known = false;
    };
    Remembered& mainCameraSeen() const { return mainCamera; }

private:
    friend class Object;

    // The components that may take part in one per-frame hook, in creation order: those that
    // could be active and have not shown that they leave the hook empty. Removal leaves a hole,
    // closed at the end of the frame, so that a stage can go on walking the list.
    struct HookList {
        // One word a slot: the component, or for a hole its serial shifted up with the low bit set
        // (components are never at odd addresses), so that holes keep the list searchable.
        std::vector<uintptr_t> slots;
        size_t holes = 0;
        uint64_t insertions = 0;  // tells a stage that the slots after it may have moved
    };
    static Component* slotComponent(uintptr_t slot) { return slot & 1 ? nullptr : reinterpret_cast<Component*>(slot); }
    static uint64_t slotSerial(uintptr_t slot);
    static size_t findSlot(const HookList& list, uint64_t serial);
    static constexpr int kHookCount = 3;

    // The components of one asked-for type (and its subtypes), in no particular order.
    struct TypeMembers {
        bool (*matches)(const Component*);
        std::vector<Component*> members;
        uint64_t changes = 0;
        uint64_t bit = 0;  // in Component::typeLists; 0 past the 64th type, whose lists are searched
    };
    TypeMembers& members(std::type_index type, bool (*matches)(const Component*)) const;
    template <class T>
    static bool isA(const Component* c) {
        return dynamic_cast<const T*>(c) != nullptr;
    }
    // The list of T, found by a slot of T's own: a look-up by type_index compares type names.
    template <class T>
    TypeMembers& membersOf() const {
        static const size_t slot = nextSystemSlot();
        if (slot < membersBySlot.size() && membersBySlot[slot]) return *membersBySlot[slot];
        TypeMembers& found = members(typeid(T), &isA<T>);
        if (membersBySlot.size() <= slot) membersBySlot.resize(slot + 1, nullptr);
        membersBySlot[slot] = &found;
        return found;
    }
    std::vector<Component*> ofType(TypeMembers& list, bool includeHidden, bool firstOnly, bool ordered = true) const;

    static size_t nextSystemSlot();
    template <class T>
    static size_t systemSlot() {
        static const size_t slot = nextSystemSlot();
        return slot;
    }
    void installSystems();
    template <class T>
    void install() {
        if (!findSystem<T>()) systems.push_back(std::make_unique<T>(*this));
    }
    void runPendingStarts();
    void numberHierarchy() const;
    std::vector<Object*> tagged(const std::string& tag, bool firstOnly) const;
    template <class Fn>
    void forEachSystem(Fn fn);
    template <class Hook>
    void runStage(int hook, Hook call);
    void unlistHook(Component* c, int hook, size_t at = static_cast<size_t>(-1));
    void processDestroys();
    void destroyNow(Object* object);
    void destroyComponentNow(Component* c);
    void retire(Object* object);
    void bury(Object* object);
    void release(Component* c);
    void freeBuried();
    std::unique_ptr<Object> detach(Object* object);

    Time clock;
    Log logger;
    Random rng;
    RoutineScheduler scheduler;
    TypeRegistry registry;
    std::unique_ptr<KeyValueStore> storeImpl;
    std::vector<std::unique_ptr<WorldSystem>> systems;
    mutable std::vector<void*> systemsByType;  // by systemSlot: the system found for that type

    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> persistent;

    HookList hookLists[kHookCount];  // fixedUpdate, update, lateUpdate
    uint64_t componentSerial = 0;
    uint64_t activations = 0, activationsSeen = 0;  // components enabled, shown or awoken
    uint64_t deactivations = 0;                     // components disabled, hidden or destroyed
    // Every tag but the default one: its objects, in no particular order.
    std::map<std::string, std::vector<Object*>, std::less<>> objectsByTag;
    uint64_t tagVersion = 0;
    mutable Remembered mainCamera;
    mutable std::map<std::type_index, TypeMembers> typeMembers;
    mutable std::vector<TypeMembers*> membersBySlot;   // into typeMembers, by membersOf's slot
    mutable std::vector<TypeMembers*> membersInOrder;  // into typeMembers, in the order first asked for
    // For each concrete type of component made so far: which of the first 64 lists of
    // membersInOrder take it, worked out for the first `known` of them.
    struct ListsTaking {
        uint64_t lists = 0;
        size_t known = 0;
    };
    mutable std::map<const std::type_info*, ListsTaking> listsByType;
    const ListsTaking& listsTaking(const Component* c) const;
    uint64_t hierarchyVersion = 0;
    uint64_t attachmentVersion = 0;
    mutable uint64_t numberedVersion = static_cast<uint64_t>(-1);
    // Awoken and not yet started, in the order they woke; one that leaves the world leaves a null.
    // Plain pointers (each knows its place), as a big scene has this many of them at once.
    std::vector<Component*> pendingStart;
    std::vector<Ref<Object>> pendingObjectDestroys;
    std::vector<Ref<Component>> pendingComponentDestroys;
    std::vector<std::function<void()>> endOfFrameCalls;
    std::vector<Ref<Object>> constructed;
    // Destroyed and forgotten by every list, freed at the next stage boundary.
    std::vector<std::unique_ptr<Object>> buriedObjects;
    std::vector<std::unique_ptr<Component>> buriedComponents;
    int constructionDepth = 0;
    int stepDepth = 0;
    // Above zero while the world walks components by plain pointer through hooks that may destroy
    // some: the destroyed ones' memory stays until it is back to zero.
    int holdingBuried = 0;
    struct HoldBuried {
        explicit HoldBuried(int& d) : depth(d) { ++depth; }
        ~HoldBuried() { --depth; }
        HoldBuried(const HoldBuried&) = delete;
        HoldBuried& operator=(const HoldBuried&) = delete;
        int& depth;
    };
    bool tearingDown = false;
};

}  // namespace engine
