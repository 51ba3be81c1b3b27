/*
 * Keeps the objects of the active and persistent scenes and drives their components from awake to
 * destroy. registerComponent gives a component a serial and enters it in the hook and type lists;
 * step advances the clock, runs waiting starts and walks the hook lists in serial order. Requested
 * destroys queue up for processDestroys, while immediate ones enter the same destroy code at once.
 * Both ways bury the memory first, and freeBuried releases it between stages, so a hook can
 * destroy its own object. Counters such as activations and hierarchyVersion let a pass or a
 * renumbering be skipped when nothing has changed.
 */
#include "engine/World.h"

#include <algorithm>
#include <atomic>

namespace engine {

std::string TypeRegistry::nameOf(const Component& c) const {
    // typeid gives the exact dynamic type, so a subclass that was not registered itself yields an
    // empty string even when its base has a name.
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
    // Roots may share a name, so a root that lacks the rest of the path does not end the search.
    // For "A/B" with two roots A, the second is tried when the first has no B. Hidden objects are
    // found too.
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
      persistent(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {
    installSystems();
}

size_t World::nextSystemSlot() {
    // The counter is shared by every World in the process and is atomic, so worlds on different
    // threads still draw distinct slots.
    static std::atomic<size_t> next{0};
    return next++;
}

World::~World() {
    // From here unregisterComponent no longer tells the systems about components that go.
    tearingDown = true;
    systemsByType.clear();
    scheduler.stopAll();
    buriedComponents.clear();
    buriedObjects.clear();
    // Objects go before the systems they may still call into while being torn down.
    active.reset();
    persistent.reset();
    systems.clear();
}

Scene& World::replaceActiveScene(const std::string& name, int buildIndex) {
    // destroyNow erases roots from the scene's list, so the loop walks a copy. The Refs skip a
    // root that another root's hooks have already destroyed.
    std::vector<Ref<Object>> roots;
    for (auto& r : active->rootObjects) roots.emplace_back(r.get());
    for (auto& r : roots)
        if (Object* o = r.get()) destroyNow(o);
    // The old scene goes only here, after the hooks of its objects have run against it.
    active = std::make_unique<Scene>(name, buildIndex);
    hierarchyChanged();
    return *active;
}

Object* World::createObject(const std::string& name, Object* parent) {
    hierarchyChanged();
    auto obj = std::make_unique<Object>(*this, name);
    Object* raw = obj.get();
    // The parent or scene takes ownership of the object; raw stays valid because only the
    // unique_ptr moves.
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
    // endConstruction walks this list to settle the shown flags and deliver the hooks. It holds
    // Refs because an object can be gone again by then.
    if (constructing()) constructed.emplace_back(raw);
    return raw;
}

void World::destroy(Object* object) {
    // A repeated request is ignored, so an object is queued once. The hooks and the removal wait
    // for processDestroys near the end of the frame.
    if (!object || object->destroyRequested) return;
    object->destroyRequested = true;
    ++deactivations;  // look-ups skip it from now on
    pendingObjectDestroys.emplace_back(object);
}

void World::destroy(Component* component) {
    if (!component || component->destroyRequested) return;
    if (dynamic_cast<Transform*>(component)) {
        logger.warning("a transform cannot be destroyed on its own; destroy its object");
        return;
    }
    component->destroyRequested = true;
    attachmentsChanged();
    pendingComponentDestroys.emplace_back(component);
}

void World::destroyImmediate(Object* object) {
    if (object) destroyNow(object);
}

// The hooks run before this returns, but the memory still waits for freeBuried. A transform is
// left alone, as it goes only with its object.
void World::destroyImmediate(Component* component) {
    if (!component || dynamic_cast<Transform*>(component)) return;
    destroyComponentNow(component);
}

void World::dontDestroyOnLoad(Object* object) {
    if (!object) return;
    while (object->parentObject) object = object->parentObject;
    if (object->owningScene == persistent.get()) return;
    // Only a root can move between scenes, which is why the climb above comes first: the whole
    // tree around the given object moves with it.
    auto owned = detach(object);
    if (!owned) return;
    attachmentsChanged();
    object->setSceneRecursive(persistent.get());
    persistent->rootObjects.push_back(std::move(owned));
}

void World::beginConstruction() { ++constructionDepth; }

void World::endConstruction() {
    // Constructions nest, and only the outermost end delivers hooks. An end without a begin does
    // nothing, which keeps the depth from wrapping below zero.
    if (constructionDepth == 0 || --constructionDepth > 0) return;
    // The list is taken out first, so content built by the hooks below collects in a fresh list
    // and is handled by its own endConstruction.
    auto built = std::move(constructed);
    constructed.clear();
    for (auto& r : built) {
        Object* o = r.get();
        if (!o) continue;
        // Parent flags may have changed while building; settle them before any hook runs.
        bool parentShown = o->parentObject ? o->parentObject->shownInHierarchy : true;
        o->shownInHierarchy = parentShown && o->shown;
    }
    // A component destroyed by another one's hook keeps its memory until the loop is done, so
    // plain pointers serve (a Ref would give every component of the content a lifetime).
    HoldBuried hold(holdingBuried);
    std::vector<Component*> list;
    for (auto& r : built) {
        Object* o = r.get();
        if (!o || !o->shownInHierarchy) continue;
        // The components are copied because an awake may add or remove some on this object while
        // the loop runs.
        list.clear();
        for (auto& c : o->components) list.push_back(c.get());
        for (Component* c : list)
            if (!c->refsExpired() && c != o->transformComponent) {
                listHooks(c);
                deliverAwakeAndEnable(c);
            }
    }
}

void World::registerComponent(Component* c) {
    if (dynamic_cast<Transform*>(c)) return;
    // Serials only grow, so a new component sorts behind all earlier ones. Hook lists rely on this
    // order, and 0 marks a component that was not registered.
    c->serial = ++componentSerial;
    listHooks(c);
    // Which lists take it depends only on its type, so that is worked out once a type.
    const ListsTaking& taking = listsTaking(c);
    for (size_t i = 0; i < membersInOrder.size(); ++i) {
        TypeMembers& entry = *membersInOrder[i];
        // The first 64 type lists are answered from the cached mask; later ones have no bit and
        // need the match function each time.
        if (i < 64 ? !((taking.lists >> i) & 1) : !entry.matches(c)) continue;
        entry.members.push_back(c);
        c->typeLists |= entry.bit;
        ++entry.changes;
    }
}

const World::ListsTaking& World::listsTaking(const Component* c) const {
    ListsTaking& taking = listsByType[&typeid(*c)];
    size_t lists = std::min<size_t>(membersInOrder.size(), 64);
    // The mask is extended, not rebuilt: known counts the lists already tested for this type. If
    // it was 3 and there are now 5 lists, only lists 3 and 4 are tested.
    for (; taking.known < lists; ++taking.known)
        if (membersInOrder[taking.known]->matches(c)) taking.lists |= uint64_t{1} << taking.known;
    return taking;
}

void World::unregisterComponent(Component* c) {
    // The waiting slot is nulled, not erased, so the pendingSlot indexes of the others stay right
    // and a running runPendingStarts keeps its place.
    if (c->pendingSlot != Component::kNotWaiting) {
        pendingStart[c->pendingSlot] = nullptr;
        c->pendingSlot = Component::kNotWaiting;
    }
    if (!tearingDown)
        for (size_t i = 0; i < systems.size(); ++i) systems[i]->componentGone(c);
    unlistHooks(c);
    if (c->serial != 0)
        for (auto& [type, entry] : typeMembers)
            if (entry.bit == 0 || (c->typeLists & entry.bit)) {
                // Removal moves the last member into the gap, so it needs no shifting but leaves
                // the members in no particular order; ofType sorts when order matters.
                auto it = std::find(entry.members.begin(), entry.members.end(), c);
                if (it != entry.members.end()) {
                    *it = entry.members.back();
                    entry.members.pop_back();
                    ++entry.changes;
                }
            }
}

World::TypeMembers& World::members(std::type_index type, bool (*matches)(const Component*)) const {
    auto [it, added] = typeMembers.try_emplace(type, TypeMembers{matches, {}, 0, 0});
    if (added) {  // the first time this type is asked for, every component is looked at once
        TypeMembers& entry = it->second;
        // membersInOrder points into typeMembers, so an entry must keep its address once added.
        membersInOrder.push_back(&entry);
        // The bit number equals the entry's index in membersInOrder: the first type gets bit 0,
        // the 64th bit 63. Later types keep bit 0 as a value, and unregisterComponent then
        // searches their lists without a hint.
        if (typeMembers.size() <= 64) entry.bit = uint64_t{1} << (typeMembers.size() - 1);
        size_t index = membersInOrder.size() - 1;
        auto takes = [&](const Component* c) {
            return index < 64 ? ((listsTaking(c).lists >> index) & 1) != 0 : matches(c);
        };
        for (Object* o : allObjects())
            for (auto& c : o->components)
                if (c->serial != 0 && takes(c.get())) {
                    entry.members.push_back(c.get());
                    c->typeLists |= entry.bit;
                }
    }
    return it->second;
}

std::vector<Component*> World::ofType(TypeMembers& list, bool includeHidden, bool firstOnly, bool ordered) const {
    std::vector<Component*> out;
    // Members stay listed while hidden or waiting to be destroyed, so each look-up filters them
    // here.
    for (Component* c : list.members) {
        Object* o = c->owner;
        if ((includeHidden || o->activeInHierarchy()) && !o->isDestroyed() && !c->destroyRequested) out.push_back(c);
    }
    if (out.size() < 2 || !ordered) return out;
    sortByHierarchy(out);
    if (firstOnly) out.resize(1);
    return out;
}

// Numbering the whole hierarchy is a plain walk, done only when a look-up with several results
// follows a change of the hierarchy's order.
void World::numberHierarchy() const {
    if (numberedVersion == hierarchyVersion) return;
    uint32_t next = 0;
    // Parents are numbered before their children, siblings in list order: root A with child B,
    // then root C, become 0, 1 and 2. The active scene comes before the persistent one.
    auto number = [&next](const Object* o, auto& self) -> void {
        o->hierarchyOrder = next++;
        for (auto& c : o->childObjects) self(c.get(), self);
    };
    for (const Scene* s : {active.get(), persistent.get()})
        for (auto& r : s->roots()) number(r.get(), number);
    numberedVersion = hierarchyVersion;
}

void World::sortByHierarchy(std::vector<Component*>& list) const {
    numberHierarchy();
    // Components on one object share its number, so their place in the object decides between
    // them: (4, 1) comes before (4, 2), and both before (5, 0).
    auto placeInObject = [](const Component* c) {
        const auto& list = c->owner->components;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == c) return i;
        return list.size();
    };
    std::vector<std::pair<std::pair<uint32_t, size_t>, Component*>> keyed;
    keyed.reserve(list.size());
    for (Component* c : list) keyed.push_back({{c->owner->hierarchyOrder, placeInObject(c)}, c});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].second;
}

// A slot is either a component pointer, which is even, or a hole with its lowest bit set that
// still carries the serial. Serial 5 leaves the hole 11, and 11 >> 1 is 5 again, so the list stays
// sorted across holes.
uint64_t World::slotSerial(uintptr_t slot) { return slot & 1 ? slot >> 1 : slotComponent(slot)->serial; }

// Gives the first slot whose serial is not smaller, or the end of the list; the caller must check
// that it is the slot it wanted.
size_t World::findSlot(const HookList& list, uint64_t serial) {
    auto at = std::lower_bound(list.slots.begin(), list.slots.end(), serial,
                               [](uintptr_t s, uint64_t v) { return slotSerial(s) < v; });
    return static_cast<size_t>(at - list.slots.begin());
}

// Called whenever a component may have become active (created, enabled, its object shown).
void World::listHooks(Component* c) {
    // Counted even when nothing is listed below, since runPendingStarts uses the change to decide
    // whether a pass is worthwhile.
    ++activations;
    if (c->serial == 0) return;  // a transform, or not in this world's frame loop
    // Disabled or hidden ones join when they are enabled or shown, which lists them again; left on,
    // the components of every hidden panel and prefab part would be walked each frame.
    if (!c->enabledSelf || !c->owner || !c->owner->shownInHierarchy) return;
    for (int h = 0; h < kHookCount; ++h) {
        uint8_t bit = static_cast<uint8_t>(1u << h);
        // A component is listed once per hook, and a hook whose emptyHooks bit is set is not
        // listed again.
        if ((c->listedHooks & bit) || (c->emptyHooks & bit)) continue;
        c->listedHooks |= bit;
        HookList& list = hookLists[h];
        uintptr_t word = reinterpret_cast<uintptr_t>(c);
        // New components have the highest serial, so they are simply appended. Only older ones
        // that return need the search below.
        if (list.slots.empty() || slotSerial(list.slots.back()) < c->serial) {
            list.slots.push_back(word);
            continue;
        }
        size_t at = findSlot(list, c->serial);
        if (at < list.slots.size() && slotSerial(list.slots[at]) == c->serial) {
            list.slots[at] = word;  // back into its own hole
            --list.holes;
            continue;
        }
        // No hole is left when step has already compacted the list, so the slot is inserted in
        // serial order. This shifts later slots, and runStage watches the count to find its place
        // again.
        list.slots.insert(list.slots.begin() + static_cast<std::ptrdiff_t>(at), word);
        ++list.insertions;
    }
}

void World::unlistHook(Component* c, int hook, size_t at) {
    uint8_t bit = static_cast<uint8_t>(1u << hook);
    if (!(c->listedHooks & bit)) return;
    c->listedHooks &= static_cast<uint8_t>(~bit);
    HookList& list = hookLists[hook];
    // The index is only a hint from runStage; when it does not point at this component, the place
    // is searched by serial.
    if (at >= list.slots.size() || slotComponent(list.slots[at]) != c) at = findSlot(list, c->serial);
    if (at < list.slots.size() && slotComponent(list.slots[at]) == c) {
        // The slot becomes a hole instead of being erased, so a stage walking the list keeps its
        // index. step removes the holes at its end.
        list.slots[at] = (c->serial << 1) | 1;
        ++list.holes;
    }
}

// Called when a component can no longer be active until listHooks is called for it again.
void World::unlistHooks(Component* c) {
    ++deactivations;
    for (int h = 0; h < kHookCount; ++h) unlistHook(c, h);
}

void World::deliverAwakeAndEnable(Component* c) {
    if (!c->owner || !c->owner->shownInHierarchy || c->destroyRequested) return;
    if (!c->awoken) {
        // Set before the call, so an awake that hides and shows its own object does not run a
        // second time.
        c->awoken = true;
        c->pendingSlot = static_cast<uint32_t>(pendingStart.size());
        pendingStart.push_back(c);
        ++activations;
        {
            // While this is held, freeBuried does nothing. A component that destroys itself in
            // awake therefore keeps its memory, even if awake steps a frame.
            HoldBuried hold(holdingBuried);
            c->awake();
        }
        if (c->refsExpired()) return;
    }
    // awake may have disabled the component or hidden its object, so the state is read afresh.
    // Together with deliverDisable the flag keeps the calls in pairs: no onDisable without an
    // onEnable before it.
    if (!c->enableDelivered && c->isActiveAndEnabled()) {
        c->enableDelivered = true;
        c->onEnable();
    }
}

void World::deliverDisable(Component* c) {
    if (!c->enableDelivered) return;
    // Cleared before the hook, so disabling again from inside onDisable does not repeat it.
    c->enableDelivered = false;
    c->onDisable();
}

void World::runPendingStarts() {
    // The ones left waiting are disabled or hidden; nothing can start before one is enabled or shown.
    if (pendingStart.empty() || activations == activationsSeen) return;
    // Noted before the loop, so anything a start() activates changes the counter again and the
    // next pass is not skipped.
    activationsSeen = activations;
    // Only those waiting now: the ones a start() wakes wait for the next pass, behind them.
    size_t waiting = pendingStart.size();
    for (size_t i = 0; i < waiting; ++i) {
        Component* c = pendingStart[i];
        // A disabled or hidden component stays in its slot and is tried again after a later
        // activation.
        if (!c || (!c->started && !c->isActiveAndEnabled())) continue;
        // The slot is emptied before start() runs, so unregisterComponent has nothing to clear if
        // start() destroys the component.
        pendingStart[i] = nullptr;
        c->pendingSlot = Component::kNotWaiting;
        if (c->started) continue;
        c->started = true;
        c->start();
    }
    // Closes the gaps in order and rewrites each pendingSlot to match, since unregisterComponent
    // uses it as an index.
    size_t kept = 0;
    for (Component* c : pendingStart)
        if (c) {
            c->pendingSlot = static_cast<uint32_t>(kept);
            pendingStart[kept++] = c;
        }
    pendingStart.resize(kept);
    if (pendingStart.capacity() > 4 * kept + 64) pendingStart.shrink_to_fit();
}

// Components created during the stage (a later serial) wait for the next one; a component
// enabled during the stage takes part if it comes later in creation order.
template <class Hook>
void World::runStage(int hook, Hook call) {
    HookList& list = hookLists[hook];
    const uint8_t bit = static_cast<uint8_t>(1u << hook);
    // Slots are in serial order, so the first serial beyond this limit ends the stage. If 10 was
    // the last serial given out, components 11 and up wait.
    const uint64_t createdBefore = componentSerial + 1;
    for (size_t i = 0; i < list.slots.size(); ++i) {
        Component* c = slotComponent(list.slots[i]);
        if (!c) continue;
        uint64_t serial = c->serial;
        if (serial >= createdBefore) break;
        if (c->started && !(c->emptyHooks & bit) && c->isActiveAndEnabled()) {
            uint64_t insertions = list.insertions;
            call(c);
            // An insertion may have moved the current slot, so it is found again by serial.
            // Without this a component could be called twice in one stage.
            if (list.insertions != insertions) i = findSlot(list, serial);
            c = slotComponent(list.slots[i]);  // null if the call destroyed it
        }
        if (c && (c->emptyHooks & bit)) unlistHook(c, hook, i);
    }
}

template <class Fn>
void World::forEachSystem(Fn fn) {
    // By index: a system may create another one during its stage.
    for (size_t i = 0; i < systems.size(); ++i) fn(*systems[i]);
}

namespace {
// Counts nested step calls; the destructor restores the depth even when a hook throws.
struct StepDepth {
    explicit StepDepth(int& d) : depth(d) { ++depth; }
    ~StepDepth() { --depth; }
    int& depth;
};
}  // namespace

void World::freeBuried() {
    // Only between the stages of the outermost frame: a frame run from inside a hook has that
    // hook's object below it on the stack.
    if (stepDepth > 1 || holdingBuried > 0 || (buriedObjects.empty() && buriedComponents.empty())) return;
    // The lists are moved out before anything is freed, so a destructor that buries more adds to
    // the emptied members and not to a list being cleared.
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
    // The cap applies before the scale, and only to scaled time. With a cap of 0.1 and a scale of
    // 2, a frame of 0.5 s advances scaled time by 0.2 s and unscaled time by 0.5 s.
    t.scaledDelta = toNanos(std::min(frameSeconds, t.maximumDeltaTime) * static_cast<double>(t.scale));
    t.scaledTime += t.scaledDelta;

    forEachSystem([](WorldSystem& s) { s.beforeFrame(); });
    freeBuried();
    runPendingStarts();
    freeBuried();

    t.accumulator += t.scaledDelta;
    // Whole fixed steps are taken out and the rest carries over: 50 ms with a step of 20 ms runs
    // twice and leaves 10 ms. A short frame may run none.
    while (t.accumulator >= t.fixedStep) {
        // The length is read once per pass, so a hook that changes fixedStep affects the next pass
        // and not the one under way.
        Nanos stepLength = t.fixedStep;
        t.accumulator -= stepLength;
        t.fixedTime += stepLength;
        t.inPhysicsStep = true;
        runPendingStarts();
        runStage(0, [](Component* c) { c->fixedUpdate(); });
        forEachSystem([&](WorldSystem& s) { s.physicsStep(static_cast<float>(toSeconds(stepLength))); });
        scheduler.resumePhysicsStep();
        t.inPhysicsStep = false;
        freeBuried();
    }
    // Keeps fixed time from falling behind the scaled time that the steps have already used up,
    // and never moves it back.
    t.fixedTime = std::max(t.fixedTime, t.scaledTime - t.accumulator);

    runPendingStarts();
    freeBuried();
    runStage(1, [](Component* c) { c->update(); });
    freeBuried();
    scheduler.resumeFrame();
    freeBuried();
    scheduler.runDelayedCalls();
    freeBuried();
    forEachSystem([](WorldSystem& s) { s.afterRoutines(); });
    freeBuried();
    runStage(2, [](Component* c) { c->lateUpdate(); });
    freeBuried();

    processDestroys();
    freeBuried();
    // Calls added while these run go into the emptied member list and wait for the next frame's
    // end.
    auto calls = std::move(endOfFrameCalls);
    endOfFrameCalls.clear();
    for (auto& fn : calls) fn();
    freeBuried();
    forEachSystem([](WorldSystem& s) { s.endOfFrame(); });
    freeBuried();
    storeImpl->endFrame();

    // Holes are removed only here, after the stages, because erasing slots shifts the indexes the
    // stages walk by.
    for (HookList& list : hookLists)
        if (list.holes > 0) {
            std::erase_if(list.slots, [](uintptr_t s) { return (s & 1) != 0; });
            list.holes = 0;
            if (list.slots.capacity() > 4 * list.slots.size() + 64) list.slots.shrink_to_fit();
        }
}

void World::processDestroys() {
    // Destroys requested by onDestroy hooks run in the same pass.
    while (!pendingComponentDestroys.empty() || !pendingObjectDestroys.empty()) {
        // Each batch is moved out before it runs, so requests made by its hooks land in the member
        // list and are picked up by the next round of the loop.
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

// Runs the hooks without removing anything: each component is disabled, loses its routines and
// delayed calls, and gets onDestroy. An object's own components come before its children's, so a
// parent's onDestroy still finds its children in place.
void World::retire(Object* object) {
    object->destroyRequested = true;
    object->retiring = true;
    // A hook may destroy its siblings, so the list is copied and each Ref is checked when its turn
    // comes.
    std::vector<Ref<Component>> list;
    for (auto& c : object->components) list.emplace_back(c.get());
    for (auto& r : list) {
        Component* c = r.get();
        if (!c || c == object->transformComponent) continue;
        deliverDisable(c);
        scheduler.stopOwnedBy(c);
        scheduler.cancelDelaysOf(c);
        // A component that was never awoken gets no onDestroy. The Ref is asked again because
        // onDisable may have destroyed it.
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
    // A hook may have destroyed the parent at once and buried this object with it; then nothing is
    // left to detach.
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
    // A component can get here on its own or with its object; the flag makes sure onRelease and
    // the unregistering happen once.
    if (c->released) return;
    c->onRelease();
    c->released = true;
    unregisterComponent(c);
    // The Refs expire last, so they still resolve while onRelease and the systems' componentGone
    // run.
    c->expireRefs();
}

void World::destroyComponentNow(Component* c) {
    // Stops an onDisable or onDestroy hook that destroys its own component from starting over.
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
    // Searched only after the hooks, which may have added or removed components and so moved this
    // one.
    auto it = std::find_if(o->components.begin(), o->components.end(), [c](const auto& p) { return p.get() == c; });
    if (it == o->components.end()) return;
    auto owned = std::move(*it);
    o->components.erase(it);
    release(owned.get());
    buriedComponents.push_back(std::move(owned));
}

// Takes the object out of its parent or scene and hands ownership to the caller, who must keep or
// bury it. Null means that it was not in the list it should belong to.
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
    // A name with a slash is taken as a path from a root; a plain name matches at any depth, in
    // hierarchy order, with the active scene first.
    if (nameOrPath.find('/') != std::string::npos) {
        for (const Scene* s : {active.get(), persistent.get()})
            if (Object* o = s->find(nameOrPath); o && o->activeInHierarchy()) return o;
        return nullptr;
    }
    for (Object* o : allObjects())
        if (o->name == nameOrPath && o->activeInHierarchy() && !o->isDestroyed()) return o;
    return nullptr;
}

void World::retag(Object& o, const std::string& from, const std::string& to) {
    ++tagVersion;
    // Objects with the default tag are in no list, so there is nothing to remove or add on that
    // side.
    if (from != Object::kUntagged)
        if (auto it = objectsByTag.find(from); it != objectsByTag.end()) {
            // Removal swaps with the last entry, so a tag's list has no fixed order; tagged sorts
            // its result for that reason.
            std::vector<Object*>& list = it->second;
            if (auto at = std::find(list.begin(), list.end(), &o); at != list.end()) {
                *at = list.back();
                list.pop_back();
            }
            if (list.empty()) objectsByTag.erase(it);
        }
    if (to != Object::kUntagged) objectsByTag[to].push_back(&o);
}

// Shown objects of either scene with the tag, in hierarchy order. The default tag is on nearly
// everything, so it is looked for the long way.
std::vector<Object*> World::tagged(const std::string& tag, bool firstOnly) const {
    std::vector<Object*> out;
    auto shown = [this](const Object* o) {
        return o->activeInHierarchy() && !o->isDestroyed() &&
               (o->owningScene == active.get() || o->owningScene == persistent.get());
    };
    if (tag == Object::kUntagged) {
        // allObjects already comes in hierarchy order, so the first match is the right one and no
        // sort is needed.
        for (Object* o : allObjects())
            if (o->compareTag(tag) && shown(o)) {
                out.push_back(o);
                if (firstOnly) break;
            }
        return out;
    }
    auto it = objectsByTag.find(tag);
    if (it == objectsByTag.end()) return out;
    for (Object* o : it->second)
        if (shown(o)) out.push_back(o);
    if (out.size() < 2) return out;
    numberHierarchy();
    std::sort(out.begin(), out.end(),
              [](const Object* a, const Object* b) { return a->hierarchyOrder < b->hierarchyOrder; });
    // The cut comes after the sort, because the first entry of the unsorted list need not be the
    // first in the hierarchy.
    if (firstOnly) out.resize(1);
    return out;
}

Object* World::findWithTag(const std::string& tag) const {
    std::vector<Object*> found = tagged(tag, true);
    return found.empty() ? nullptr : found.front();
}

std::vector<Object*> World::findAllWithTag(const std::string& tag) const { return tagged(tag, false); }

}  // namespace engine
