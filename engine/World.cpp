#include "engine/World.h"

#include <algorithm>

namespace engine {

namespace {
constexpr size_t kNotLive = static_cast<size_t>(-1);
}

std::string TypeRegistry::nameOf(const Component& c) const {
    auto it = names.find(std::type_index(typeid(c)));
    return it == names.end() ? std::string() : it->second;
}

std::vector<std::string> TypeRegistry::allNames() const {
    std::vector<std::string> out;
    for (auto& [name, f] : factories) out.push_back(name);
    return out;
}

Object* Scene::find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto& r : rootObjects) {
        if (r->name != head) continue;
        if (slash == std::string::npos) return r.get();
        if (Object* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

World::World(uint64_t seed)
    : rng(seed),
      scheduler(clock, logger),
      storeImpl(std::make_unique<MemoryStore>()),
      active(std::make_unique<Scene>("Untitled", -1)),
      persistent(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {}

World::~World() {
    tearingDown = true;
    scheduler.stopAll();
    buriedComponents.clear();
    buriedObjects.clear();
    // Objects go before the systems they may still call into while being torn down.
    active.reset();
    persistent.reset();
    systems.clear();
}

Scene& World::replaceActiveScene(const std::string& name, int buildIndex) {
    std::vector<Ref<Object>> roots;
    for (auto& r : active->rootObjects) roots.emplace_back(r.get());
    for (auto& r : roots)
        if (Object* o = r.get()) destroyNow(o);
    active = std::make_unique<Scene>(name, buildIndex);
    return *active;
}

Object* World::createObject(const std::string& name, Object* parent) {
    auto obj = std::make_unique<Object>(*this, name);
    Object* raw = obj.get();
    if (parent) {
        raw->parentObject = parent;
        raw->owningScene = parent->owningScene;
        parent->childObjects.push_back(std::move(obj));
        raw->shownInHierarchy = parent->shownInHierarchy;
    } else {
        raw->owningScene = active.get();
        active->rootObjects.push_back(std::move(obj));
        raw->shownInHierarchy = true;
    }
    if (constructing()) constructed.emplace_back(raw);
    return raw;
}

void World::destroy(Object* object) {
    if (!object || object->destroyRequested) return;
    object->destroyRequested = true;
    pendingObjectDestroys.emplace_back(object);
}

void World::destroy(Component* component) {
    if (!component || component->destroyRequested) return;
    if (dynamic_cast<Transform*>(component)) {
        logger.warning("a transform cannot be destroyed on its own; destroy its object");
        return;
    }
    component->destroyRequested = true;
    pendingComponentDestroys.emplace_back(component);
}

void World::destroyImmediate(Object* object) {
    if (object) destroyNow(object);
}

void World::destroyImmediate(Component* component) {
    if (!component || dynamic_cast<Transform*>(component)) return;
    destroyComponentNow(component);
}

void World::dontDestroyOnLoad(Object* object) {
    if (!object) return;
    while (object->parentObject) object = object->parentObject;
    if (object->owningScene == persistent.get()) return;
    auto owned = detach(object);
    if (!owned) return;
    object->setSceneRecursive(persistent.get());
    persistent->rootObjects.push_back(std::move(owned));
}

void World::beginConstruction() { ++constructionDepth; }

void World::endConstruction() {
    if (constructionDepth == 0 || --constructionDepth > 0) return;
    auto built = std::move(constructed);
    constructed.clear();
    for (auto& r : built) {
        Object* o = r.get();
        if (!o) continue;
        // Parent flags may have changed while building; settle them before any hook runs.
        bool parentShown = o->parentObject ? o->parentObject->shownInHierarchy : true;
        o->shownInHierarchy = parentShown && o->shown;
    }
    for (auto& r : built) {
        Object* o = r.get();
        if (!o || !o->shownInHierarchy) continue;
        std::vector<Ref<Component>> list;
        for (auto& c : o->components) list.emplace_back(c.get());
        for (auto& c : list)
            if (c && c.get() != o->transformComponent) deliverAwakeAndEnable(c.get());
    }
}

void World::registerComponent(Component* c) {
    if (dynamic_cast<Transform*>(c)) return;
    c->liveIndex = live.size();
    live.push_back(c);
}

void World::unregisterComponent(Component* c) {
    if (!tearingDown)
        for (size_t i = 0; i < systems.size(); ++i) systems[i]->componentGone(c);
    if (c->liveIndex != kNotLive && c->liveIndex < live.size() && live[c->liveIndex] == c) live[c->liveIndex] = nullptr;
    c->liveIndex = kNotLive;
}

void World::deliverAwakeAndEnable(Component* c) {
    if (!c->owner || !c->owner->shownInHierarchy || c->destroyRequested) return;
    if (!c->awoken) {
        c->awoken = true;
        pendingStart.emplace_back(c);
        Ref<Component> alive(c);
        c->awake();
        if (!alive) return;
    }
    if (!c->enableDelivered && c->isActiveAndEnabled()) {
        c->enableDelivered = true;
        c->onEnable();
    }
}

void World::deliverDisable(Component* c) {
    if (!c->enableDelivered) return;
    c->enableDelivered = false;
    c->onDisable();
}

void World::runPendingStarts() {
    if (pendingStart.empty()) return;
    auto list = std::move(pendingStart);
    pendingStart.clear();
    std::vector<Ref<Component>> keep;
    for (auto& r : list) {
        Component* c = r.get();
        if (!c || c->started) continue;
        if (!c->isActiveAndEnabled()) {
            keep.push_back(r);
            continue;
        }
        c->started = true;
        c->start();
    }
    pendingStart.insert(pendingStart.begin(), keep.begin(), keep.end());
}

template <class Hook>
void World::runStage(uint8_t hookBit, Hook hook) {
    size_t n = live.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = live[i];
        if (c && !(c->emptyHooks & hookBit) && c->started && c->isActiveAndEnabled()) hook(c);
    }
}

template <class Fn>
void World::forEachSystem(Fn fn) {
    // By index: a system may create another one during its stage.
    for (size_t i = 0; i < systems.size(); ++i) fn(*systems[i]);
}

namespace {
struct StepDepth {
    explicit StepDepth(int& d) : depth(d) { ++depth; }
    ~StepDepth() { --depth; }
    int& depth;
};
}  // namespace

void World::freeBuried() {
    // Only between the stages of the outermost frame: a frame run from inside a hook has that
    // hook's object below it on the stack.
    if (stepDepth > 1 || (buriedObjects.empty() && buriedComponents.empty())) return;
    auto components = std::move(buriedComponents);
    auto objects = std::move(buriedObjects);
    buriedComponents.clear();
    buriedObjects.clear();
    components.clear();
    objects.clear();
}

void World::step(float frameSeconds) {
    StepDepth stepping(stepDepth);
    freeBuried();
    if (!(frameSeconds >= 0)) frameSeconds = 0;  // also catches NaN
    Time& t = clock;
    ++t.frames;
    t.unscaledDelta = toNanos(frameSeconds);
    t.unscaledTimeNs += t.unscaledDelta;
    t.scaledDelta = toNanos(std::min(frameSeconds, t.maximumDeltaTime) * static_cast<double>(t.scale));
    t.scaledTime += t.scaledDelta;

    forEachSystem([](WorldSystem& s) { s.beforeFrame(); });
    freeBuried();
    runPendingStarts();
    freeBuried();

    t.accumulator += t.scaledDelta;
    while (t.accumulator >= t.fixedStep) {
        Nanos stepLength = t.fixedStep;
        t.accumulator -= stepLength;
        t.fixedTime += stepLength;
        t.inPhysicsStep = true;
        runPendingStarts();
        runStage(Component::kFixedUpdateHook, [](Component* c) { c->fixedUpdate(); });
        forEachSystem([&](WorldSystem& s) { s.physicsStep(static_cast<float>(toSeconds(stepLength))); });
        scheduler.resumePhysicsStep();
        t.inPhysicsStep = false;
        freeBuried();
    }
    t.fixedTime = std::max(t.fixedTime, t.scaledTime - t.accumulator);

    runPendingStarts();
    freeBuried();
    runStage(Component::kUpdateHook, [](Component* c) { c->update(); });
    freeBuried();
    scheduler.resumeFrame();
    freeBuried();
    scheduler.runDelayedCalls();
    freeBuried();
    forEachSystem([](WorldSystem& s) { s.afterRoutines(); });
    freeBuried();
    runStage(Component::kLateUpdateHook, [](Component* c) { c->lateUpdate(); });
    freeBuried();

    processDestroys();
    freeBuried();
    auto calls = std::move(endOfFrameCalls);
    endOfFrameCalls.clear();
    for (auto& fn : calls) fn();
    freeBuried();
    forEachSystem([](WorldSystem& s) { s.endOfFrame(); });
    freeBuried();
    storeImpl->endFrame();

    std::erase(live, nullptr);
    for (size_t i = 0; i < live.size(); ++i) live[i]->liveIndex = i;
}

void World::processDestroys() {
    // Destroys requested by onDestroy hooks run in the same pass.
    while (!pendingComponentDestroys.empty() || !pendingObjectDestroys.empty()) {
        auto comps = std::move(pendingComponentDestroys);
        pendingComponentDestroys.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) destroyComponentNow(c);
        auto objs = std::move(pendingObjectDestroys);
        pendingObjectDestroys.clear();
        for (auto& r : objs)
            if (Object* o = r.get()) destroyNow(o);
    }
}

void World::retire(Object* object) {
    object->destroyRequested = true;
    object->retiring = true;
    std::vector<Ref<Component>> list;
    for (auto& c : object->components) list.emplace_back(c.get());
    for (auto& r : list) {
        Component* c = r.get();
        if (!c || c == object->transformComponent) continue;
        deliverDisable(c);
        scheduler.stopOwnedBy(c);
        scheduler.cancelDelaysOf(c);
        if (c->awoken && r) c->onDestroy();
    }
    std::vector<Ref<Object>> kids;
    for (auto& k : object->childObjects) kids.emplace_back(k.get());
    for (auto& k : kids)
        if (Object* o = k.get()) retire(o);
}

// Two phases: the hooks run and the object leaves every list now; the memory goes at the next
// stage boundary (freeBuried), when none of its hooks or routines can be on the stack.
void World::destroyNow(Object* object) {
    if (object->retiring) return;  // an onDestroy hook destroyed its own object again
    Ref<Object> alive(object);
    retire(object);
    if (!alive) return;
    auto owned = detach(object);
    if (!owned) return;
    bury(owned.get());
    buriedObjects.push_back(std::move(owned));
}

void World::bury(Object* object) {
    // In the order the destructors would run: the children, then the components, then the object.
    for (auto& k : object->childObjects) bury(k.get());
    for (auto& c : object->components) release(c.get());
    object->expireRefs();
}

void World::release(Component* c) {
    if (c->released) return;
    c->onRelease();
    c->released = true;
    unregisterComponent(c);
    c->expireRefs();
}

void World::destroyComponentNow(Component* c) {
    if (c->destroying) return;
    c->destroying = true;
    Object* o = c->owner;
    c->destroyRequested = true;
    deliverDisable(c);
    scheduler.stopOwnedBy(c);
    scheduler.cancelDelaysOf(c);
    Ref<Component> alive(c);
    if (c->awoken) c->onDestroy();
    if (!alive || !o) return;
    auto it = std::find_if(o->components.begin(), o->components.end(), [c](const auto& p) { return p.get() == c; });
    if (it == o->components.end()) return;
    auto owned = std::move(*it);
    o->components.erase(it);
    release(owned.get());
    buriedComponents.push_back(std::move(owned));
}

std::unique_ptr<Object> World::detach(Object* object) {
    auto& list = object->parentObject ? object->parentObject->childObjects
                                      : (object->owningScene ? object->owningScene->rootObjects : active->rootObjects);
    auto it = std::find_if(list.begin(), list.end(), [object](const auto& p) { return p.get() == object; });
    if (it == list.end()) return nullptr;
    auto owned = std::move(*it);
    list.erase(it);
    return owned;
}

namespace {
void collect(const Object* o, std::vector<Object*>& out) {
    out.push_back(const_cast<Object*>(o));
    for (auto& c : o->children()) collect(c.get(), out);
}
}  // namespace

std::vector<Object*> World::allObjects() const {
    std::vector<Object*> out;
    for (const Scene* s : {active.get(), persistent.get()})
        for (auto& r : s->roots()) collect(r.get(), out);
    return out;
}

Object* World::find(const std::string& nameOrPath) const {
    if (nameOrPath.find('/') != std::string::npos) {
        for (const Scene* s : {active.get(), persistent.get()})
            if (Object* o = s->find(nameOrPath); o && o->activeInHierarchy()) return o;
        return nullptr;
    }
    for (Object* o : allObjects())
        if (o->name == nameOrPath && o->activeInHierarchy() && !o->isDestroyed()) return o;
    return nullptr;
}

Object* World::findWithTag(const std::string& tag) const {
    for (Object* o : allObjects())
        if (o->tag == tag && o->activeInHierarchy() && !o->isDestroyed()) return o;
    return nullptr;
}

std::vector<Object*> World::findAllWithTag(const std::string& tag) const {
    std::vector<Object*> out;
    for (Object* o : allObjects())
        if (o->tag == tag && o->activeInHierarchy() && !o->isDestroyed()) out.push_back(o);
    return out;
}

}  // namespace engine
