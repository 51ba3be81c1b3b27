/*
 * Runs the scene tree: objects own their children and components, and each has one transform that
 * stores a local pose. World poses are worked out on demand; a change only marks the transform and
 * those below it, and tells the components that watch. Showing, hiding or moving an object passes
 * its visibility down the tree, with the World keeping the hook lists and delivering the enable
 * and disable calls. A pose that a source still owes a transform is settled before a setter
 * touches it. Hooks may alter the tree while it is being walked, so those walks use copies made of
 * Refs.
 */
#include "engine/Object.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "engine/World.h"

namespace engine {

// ---- Component ----

Component::~Component() {
    // The owner can still be used here, because ~Object clears its components in its own body,
    // before its members go.
    if (owner && !released) owner->world().unregisterComponent(this);
}

// Neither accessor checks the owner, so a component must be attached before anything that goes
// through them, such as invoke or stopAllRoutines.
Transform& Component::transform() const { return owner->transform(); }
World& Component::world() const { return owner->world(); }

std::string Component::typeName() const {
    // The registered name wins. Otherwise the C++ type name is demangled and its namespace cut
    // off, so engine::Transform reads as Transform.
    std::string name = owner ? owner->world().types().nameOf(*this) : std::string();
    if (!name.empty()) return name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : typeid(*this).name();
    // The demangler allocates its result with malloc, so it has to be released with free; a null
    // from a failed call is fine here.
    std::free(demangled);
    auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

// A component waiting to be destroyed already counts as inactive, although it still exists.
bool Component::isActiveAndEnabled() const {
    return enabledSelf && owner && owner->activeInHierarchy() && !destroyRequested && !owner->isDestroyed();
}

bool Component::beingDestroyed() const { return destroyRequested || (owner && owner->isDestroyed()); }

void Component::setEnabled(bool value) {
    if (enabledSelf == value) return;
    enabledSelf = value;
    if (!owner) return;
    if (value)
        owner->world().listHooks(this);
    else
        owner->world().unlistHooks(this);
    // While the world is constructing, only the flag and the hook lists change; no hook is called
    // from here.
    if (owner->world().constructing()) return;
    if (value)
        owner->world().deliverAwakeAndEnable(this);
    else
        owner->world().deliverDisable(this);
}

RoutineHandle Component::startRoutine(Routine routine) {
    // Hiding an object stops its routines, so a hidden one may not start any; the caller gets an
    // empty handle. The component's own enabled flag is not looked at.
    if (!owner || !owner->activeInHierarchy()) {
        if (owner) owner->world().log().warning("routine not started: object \"" + owner->name + "\" is hidden");
        return RoutineHandle();
    }
    return world().routines().start(std::move(routine), this);
}

void Component::stopAllRoutines() { world().routines().stopOwnedBy(this); }

DelayHandle Component::invoke(std::function<void()> fn, float seconds) {
    return world().routines().delay(std::move(fn), seconds, this);
}

void Component::cancelInvokes() { world().routines().cancelDelaysOf(this); }

void Component::watchTransform(bool on) {
    // Returning when nothing changes keeps transformWatchers equal to the number of watching
    // components. changed() relies on that count to skip its scan.
    if (on == watchingTransform || !owner) return;
    // A watcher hears of changes from now on: a pose owed from before it watched, here or above, is
    // put on first.
    if (on)
        for (Transform* t = &owner->transform(); t; t = t->parent()) t->settled();
    watchingTransform = on;
    owner->transformWatchers += on ? 1 : -1;
}

// ---- Transform ----

namespace {
// Setting what a transform already holds changes nothing, so nothing is marked or told (a follower
// set to the same rotation every frame). Bit for bit, so that even a zero's sign counts as a change.
template <class T>
bool unchanged(const T& held, const T& next) {
    // Comparing bytes works because these types hold only floats, with no padding. A NaN with the
    // same bits counts as unchanged, where == would report a change every time.
    return std::memcmp(&held, &next, sizeof(T)) == 0;
}
}  // namespace

Transform* Transform::parent() const {
    Object* p = object().parent();
    return p ? &p->transform() : nullptr;
}

// Lets a source put off writing a pose until it is needed. If another source already owes one,
// that is settled first so it isn't lost.
void Transform::owePose(PoseSource& source) {
    if (owedTo == &source) return;
    settled();
    owedTo = &source;
}

bool Transform::unwatchedStaleBelow(const Object& o, int& budget) {
    for (auto& child : o.childObjects) {
        // The budget is shared by the whole walk, not given to each level: starting at 8, the
        // ninth descendant visited ends it with false.
        if (--budget < 0 || child->transformWatchers > 0 || !child->transformComponent->worldStale()) return false;
        if (!unwatchedStaleBelow(*child, budget)) return false;
    }
    return true;
}

// True when a pose change here would have nobody to tell: no watcher on this object, and
// everything below both unwatched and already stale.
bool Transform::standsAlone() const {
    const Object& self = object();
    if (self.transformWatchers > 0) return false;
    if (self.childObjects.empty()) return true;
    // A part with a bigger tree below it is not worth walking that tree every frame for.
    int budget = 8;
    return unwatchedStaleBelow(self, budget);
}

void Transform::settle() const {
    PoseSource* source = owedTo;
    // Cleared before the call, so the transform no longer counts as owing while the source writes
    // its pose.
    owedTo = nullptr;
    source->settlePose(const_cast<Transform&>(*this));
}

void Transform::setLocalPosition(const Vec3& p) {
    // Settling first means the comparison sees the current pose, and an owed one can't arrive
    // later and overwrite the new value.
    settled();
    if (unchanged(localPos, p)) return;
    localPos = p;
    changed();
}

void Transform::setLocalRotation(const Quat& q) {
    settled();
    // Normalised before comparing, so a scaled copy of the held rotation isn't taken for a change.
    Quat r = q.normalized();
    if (unchanged(localRot, r)) return;
    localRot = r;
    changed(true);
}

void Transform::setLocalScale(const Vec3& s) {
    settled();
    if (unchanged(localScl, s)) return;
    localScl = s;
    changed();
}

void Transform::setLocalEulerAngles(const Vec3& degrees) {
    settled();
    Quat r = Quat::euler(degrees);
    if (unchanged(localRot, r)) return;
    localRot = r;
    changed(true);
}

// Combines the parent's placement with the local pose: scale, rotate, then move. With a parent at
// (10, 0, 0), turned 90 degrees about y and scaled by 2, a local (0, 0, 1) becomes (0, 0, 2), then
// (2, 0, 0), then (12, 0, 0).
void Transform::refreshWorld() const {
    if (const Transform* p = parent()) {
        const Placement& up = p->placement();
        cached.position = up.rotation * scale(up.scale, localPos) + up.position;
        cached.rotation = (up.rotation * localRot).normalized();
        cached.scale = scale(up.scale, localScl);
    } else {
        cached = {localPos, localRot, localScl};
    }
    markStale(kFresh);
}

// turnedInPlace means that only the rotation differs, so this object's own position and scale
// still hold. A transform already marked for as much or more returns at once, so repeated moves
// with no read in between tell the watchers once. Children always get the full mark, because a
// turning parent moves them.
void Transform::changed(bool turnedInPlace) {
    uint8_t was = spareByte;
    if (was == kStale || (turnedInPlace && was == kTurned)) return;
    markStale(turnedInPlace ? kTurned : kStale);
    Object& self = object();
    if (self.transformWatchers > 0)
        for (auto& c : self.components)
            if (c->watchingTransform) c->transformChanged(turnedInPlace);
    // The children were told in full already when this one was first marked.
    if (was == kTurned) return;
    for (auto& child : self.childObjects) child->transformComponent->changed();
}

namespace {
Vec3 divide(const Vec3& v, const Vec3& s) {
    // An axis scaled to nothing can't be undone, so it gives 0 instead of an infinity.
    auto safe = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
    return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}
}  // namespace

void Transform::setPosition(const Vec3& p) {
    settled();
    const Transform* par = parent();
    // Undoes refreshWorld() in reverse: subtract the parent's position, turn back, divide by its
    // scale. Under an unrotated parent at x = 10 with scale 2, a world x of 14 is stored as 2.
    Vec3 local = par ? divide(par->rotation().inverse() * (p - par->position()), par->lossyScale()) : p;
    if (unchanged(localPos, local)) return;
    localPos = local;
    changed();
}

void Transform::setRotation(const Quat& q) {
    settled();
    const Transform* par = parent();
    Quat local = par ? (par->rotation().inverse() * q).normalized() : q.normalized();
    if (unchanged(localRot, local)) return;
    localRot = local;
    changed(true);
}

Vec3 Transform::transformPoint(const Vec3& local) const { return rotation() * scale(lossyScale(), local) + position(); }

// Reverses transformPoint, except on an axis with zero scale, where the result is 0.
Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    return divide(rotation().inverse() * (world - position()), lossyScale());
}

void Transform::setParent(Transform* p, bool worldPositionStays) {
    object().setParent(p ? &p->object() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return static_cast<int>(object().children().size()); }

Transform* Transform::child(int index) const {
    Object* c = object().child(index);
    return c ? &c->transform() : nullptr;
}

Transform* Transform::find(const std::string& path) const {
    Object* o = object().find(path);
    return o ? &o->transform() : nullptr;
}

int Transform::siblingIndex() const {
    const Object& self = object();
    // Roots have no parent to list them, so their order is that of the scene's root list.
    const auto& list = self.parent() ? self.parent()->children() : self.scene()->roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &self) return static_cast<int>(i);
    return 0;
}

void Transform::setSiblingIndex(int index) {
    Object& self = object();
    auto& list = self.parent() ? self.parent()->childObjects : self.scene()->rootObjects;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &self; });
    if (it == list.end()) return;
    // Ownership is held here while the object is out of the list; erasing the emptied slot then
    // destroys nothing.
    auto owned = std::move(*it);
    list.erase(it);
    self.world().hierarchyChanged();
    // The index counts positions after the removal. Moving A to 2 in A B C D leaves B C D and
    // gives B C A D; anything too large puts it last.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(owned));
}

// ---- Object ----

const std::string& Object::sharedTag(std::string text) {
    static std::mutex guard;
    static std::set<std::string, std::less<>> texts;  // never shrinks: objects point into it
    std::lock_guard lock(guard);
    // Elements of a std::set keep their address as others are added, so the reference stays valid.
    // Equal texts share one entry.
    return *texts.insert(std::move(text)).first;
}

Object::Object(World& world, std::string name_) : name(std::move(name_)), owningWorld(&world) {
    // Looked up once and kept, so creating an object doesn't take the tag lock each time.
    static const std::string& untagged = sharedTag(kUntagged);
    tagName = &untagged;
    auto t = std::make_unique<Transform>();
    t->owner = this;
    transformComponent = t.get();
    // The transform goes in directly, not through attach(), so it is never registered or awakened
    // there. The loops over components in refreshHierarchyState() skip it for that reason.
    components.push_back(std::move(t));
}

Object::~Object() {
    // Children first, then own components, so nothing sees a half-torn parent.
    childObjects.clear();
    components.clear();
    if (*tagName != kUntagged) owningWorld->retag(*this, *tagName, kUntagged);
}

void Object::setTag(std::string value) {
    if (value == *tagName) return;
    // The world needs both the old and the new text, so this comes before tagName is replaced and
    // before value is moved from.
    owningWorld->retag(*this, *tagName, value);
    tagName = &sharedTag(std::move(value));
}

Object* Object::child(int index) const {
    if (index < 0 || index >= static_cast<int>(childObjects.size())) return nullptr;
    return childObjects[static_cast<size_t>(index)].get();
}

// Follows names separated by slashes, one level of children at a time, taking the first match
// without going back to try a namesake. An empty path, or a leading, doubled or trailing slash,
// gives null.
Object* Object::find(const std::string& path) const {
    const Object* current = this;
    size_t start = 0;
    while (current && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty()) return nullptr;
        const Object* next = nullptr;
        for (auto& c : current->childObjects)
            if (c->name == part) {
                next = c.get();
                break;
            }
        current = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Object*>(current);
}

// Begins with the root's own name, whereas find() begins with a child's, so the two don't match
// when used on the same object.
std::string Object::path() const { return parentObject ? parentObject->path() + "/" + name : name; }

void Object::setActive(bool value) {
    if (shown == value) return;
    shown = value;
    // A root has no parent to ask, so being in a scene counts as a shown parent. Under a hidden
    // parent only the flag changes, and no hook runs.
    refreshHierarchyState(parentObject ? parentObject->shownInHierarchy : owningScene != nullptr);
}

void Object::refreshHierarchyState(bool parentShown) {
    bool now = parentShown && shown;
    if (now != shownInHierarchy) {
        shownInHierarchy = now;
        // Every hook list is updated before the first hook runs, so a hook finds them all in the
        // new state.
        for (auto& c : components) {
            if (c.get() == transformComponent) continue;
            if (now)
                owningWorld->listHooks(c.get());
            else
                owningWorld->unlistHooks(c.get());
        }
        if (!owningWorld->constructing()) {
            // Walk a copy: a hook may add or remove components.
            std::vector<Ref<Component>> list;
            for (auto& c : components) list.emplace_back(c.get());
            for (auto& r : list) {
                // The Ref gives null if an earlier hook destroyed this component.
                Component* c = r.get();
                if (!c || c == transformComponent) continue;
                if (now) {
                    owningWorld->deliverAwakeAndEnable(c);
                } else {
                    owningWorld->deliverDisable(c);
                    owningWorld->routines().stopOwnedBy(c);
                }
            }
        }
    }
    std::vector<Ref<Object>> kids;
    for (auto& c : childObjects) kids.emplace_back(c.get());
    // A child that a hook moved elsewhere is skipped. The member is passed on instead of the local
    // now, since a hook may have toggled this object in the meantime.
    for (auto& k : kids)
        if (Object* o = k.get(); o && o->parentObject == this) o->refreshHierarchyState(shownInHierarchy);
}

void Object::setSceneRecursive(Scene* s) {
    owningScene = s;
    for (auto& c : childObjects) c->setSceneRecursive(s);
}

void Object::setParent(Object* newParent, bool worldPositionStays) {
    if (newParent == parentObject) return;
    for (Object* p = newParent; p; p = p->parentObject)
        if (p == this) return;  // would make a cycle
    // Read before detaching: afterwards the world pose would be worked out from the new parent.
    Vec3 pos = transformComponent->position();
    Quat rot = transformComponent->rotation();
    Vec3 scl = transformComponent->lossyScale();
    std::unique_ptr<Object> self = owningWorld->detach(this);
    if (!self) return;
    owningWorld->attachmentsChanged();
    if (newParent) {
        parentObject = newParent;
        setSceneRecursive(newParent->owningScene);
        newParent->childObjects.push_back(std::move(self));
    } else {
        parentObject = nullptr;
        // An object without a parent becomes a root of the scene it was in, or of the active scene
        // if it had none.
        Scene* target = owningScene ? owningScene : &owningWorld->activeScene();
        setSceneRecursive(target);
        target->rootObjects.push_back(std::move(self));
    }
    // The local pose is the same but its parent isn't, so the cached world pose has to be marked
    // by hand.
    transformComponent->changed();
    if (worldPositionStays) {
        transformComponent->setPosition(pos);
        transformComponent->setRotation(rot);
        Vec3 parentScale = newParent ? newParent->transform().lossyScale() : Vec3::one();
        // A world scale of 4 under a parent scaled by 2 is stored as 2. Without worldPositionStays
        // the local values are kept and simply apply under the new parent.
        transformComponent->setLocalScale(divide(scl, parentScale));
    }
    refreshHierarchyState(parentObject ? parentObject->shownInHierarchy : true);
}

void Object::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner must be set before registering, since hooks reach the world through it. On a
    // hidden object nothing is awakened yet; refreshHierarchyState() does that once it is shown.
    raw->owner = this;
    components.push_back(std::move(c));
    owningWorld->registerComponent(raw);
    if (!owningWorld->constructing() && shownInHierarchy) owningWorld->deliverAwakeAndEnable(raw);
}

Component* Object::addComponentByName(const std::string& typeName) {
    auto c = owningWorld->types().create(typeName);
    // An unknown type name gives null and leaves the object as it was. Otherwise the object owns
    // the component, and the caller gets a plain pointer.
    if (!c) return nullptr;
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

}  // namespace engine
