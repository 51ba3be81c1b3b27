// The world: scenes and their objects, time, the frame loop and the services of the platform.
// `step(frameSeconds)` runs one frame; tests and scenarios call it with fixed frame times and the
// player's build with the real clock. The stage order is written down in docs/engine.md.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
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
// Systems are created on first use and called in the order they were created.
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
        factories[name] = [] { return std::make_unique<T>(); };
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
        for (auto& s : systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        auto made = std::make_unique<T>(*this);
        T& ref = *made;
        systems.push_back(std::move(made));
        return ref;
    }
    template <class T>
    T* findSystem() const {
        for (auto& s : systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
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
    template <class T>
    T* findObjectOfType(bool includeHidden = false) const {
        for (Object* o : allObjects())
            if ((includeHidden || o->activeInHierarchy()) && !o->isDestroyed())
                if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeHidden = false) const {
        std::vector<T*> out;
        for (Object* o : allObjects())
            if ((includeHidden || o->activeInHierarchy()) && !o->isDestroyed())
                for (auto* t : o->getComponents<T>()) out.push_back(t);
        return out;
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

private:
    friend class Object;

    void runPendingStarts();
    template <class Fn>
    void forEachSystem(Fn fn);
    template <class Hook>
    void runStage(uint8_t hookBit, Hook hook);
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

    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> persistent;

    std::vector<Component*> live;  // every attached behaviour, in creation order; null when gone
    std::vector<Ref<Component>> pendingStart;
    std::vector<Ref<Object>> pendingObjectDestroys;
    std::vector<Ref<Component>> pendingComponentDestroys;
    std::vector<std::function<void()>> endOfFrameCalls;
    std::vector<Ref<Object>> constructed;
    // Destroyed and forgotten by every list, freed at the next stage boundary.
    std::vector<std::unique_ptr<Object>> buriedObjects;
    std::vector<std::unique_ptr<Component>> buriedComponents;
    int constructionDepth = 0;
    int stepDepth = 0;
    bool tearingDown = false;
};

}  // namespace engine
