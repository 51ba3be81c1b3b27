// Body integration, world shapes, the sweep along z that finds candidate pairs, the exact overlap
// tests and the bookkeeping that turns overlaps into trigger entry, stay and exit events.
#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/Object.h"

namespace engine {

namespace {

constexpr float kMinMass = 1e-7f;
// Slack for "touching": shapes that meet exactly count as overlapping despite rounding.
constexpr float kTouch = 1e-5f;

float component(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
Vec3 unitAxis(int i) { return i == 0 ? Vec3::right() : (i == 1 ? Vec3::up() : Vec3::forward()); }
Vec3 absolute(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
Vec3 minOf(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 maxOf(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

bool finite(const Bounds& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

bool isRound(const ColliderShape& s) { return s.kind != ColliderShape::Kind::Box; }

float segmentDistanceSquared(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    constexpr float kDegenerate = 1e-12f;
    float s = 0, t = 0;
    if (a <= kDegenerate && e <= kDegenerate) return dot(r, r);
    if (a <= kDegenerate) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = dot(d1, r);
        if (e <= kDegenerate) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments: any s works, the clamps below find the nearest ends.
            s = denom > 1e-6f * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).lengthSquared();
}

// Box-local coordinates of a point.
Vec3 toBox(const ColliderShape& box, const Vec3& p) {
    Vec3 d = p - box.center;
    return {dot(d, box.axes[0]), dot(d, box.axes[1]), dot(d, box.axes[2])};
}

float localPointBoxDistanceSquared(const Vec3& local, const Vec3& half) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        float excess = std::fabs(component(local, i)) - component(half, i);
        if (excess > 0) sum += excess * excess;
    }
    return sum;
}

// Exact: along the segment the squared distance is a convex piecewise quadratic whose pieces
// change where a coordinate crosses a face plane, so the minimum is at a piece's vertex or end.
float segmentBoxDistanceSquared(const ColliderShape& box, const Vec3& a, const Vec3& b) {
    Vec3 p = toBox(box, a);
    Vec3 d = toBox(box, b) - p;
    const Vec3& h = box.halfExtents;
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    cuts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        float di = component(d, i);
        if (std::fabs(di) < 1e-12f) continue;
        for (float face : {-component(h, i), component(h, i)}) {
            float t = (face - component(p, i)) / di;
            if (t > 0.0f && t < 1.0f) cuts[n++] = t;
        }
    }
    for (int k = 1; k < n; ++k)  // a handful of values; std::sort here trips a false -Warray-bounds at -O2
        for (int m = k; m > 0 && cuts[m - 1] > cuts[m]; --m) std::swap(cuts[m - 1], cuts[m]);
    auto at = [&](float t) { return localPointBoxDistanceSquared(p + d * t, h); };
    float best = std::min(at(0.0f), at(1.0f));
    for (int k = 0; k + 1 < n; ++k) {
        float t0 = cuts[k], t1 = cuts[k + 1];
        Vec3 mid = p + d * (0.5f * (t0 + t1));
        float num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            float m = component(mid, i), hi = component(h, i);
            if (std::fabs(m) <= hi) continue;
            float sign = m > 0 ? 1.0f : -1.0f;
            float di = component(d, i);
            num += (sign * component(p, i) - hi) * sign * di;
            den += di * di;
        }
        float t = den > 0 ? std::clamp(-num / den, t0, t1) : t0;
        best = std::min(best, at(t));
    }
    return best;
}

bool boxesOverlap(const ColliderShape& a, const ColliderShape& b) {
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = dot(a.axes[i], b.axes[j]);
            // The slack keeps near-parallel edge pairs from producing a bogus separating axis.
            absR[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    Vec3 offset = b.center - a.center;
    float t[3] = {dot(offset, a.axes[0]), dot(offset, a.axes[1]), dot(offset, a.axes[2])};
    float ha[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
    float hb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};

    for (int i = 0; i < 3; ++i) {
        float rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (std::fabs(t[i]) > ha[i] + rb + kTouch) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(dist) > ra + hb[j] + kTouch) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(dist) > ra + rb + kTouch) return false;
        }
    }
    return true;
}

}  // namespace

// ---- shapes ----

// Reading through the transform keeps its placement worked out, which is what lets it tell the
// colliders on it when the placement changes.
WorldPose worldPose(const Transform& t) { return {t.position(), t.rotation(), t.lossyScale()}; }

Bounds ColliderShape::bounds() const {
    if (kind == Kind::Box) {
        Vec3 extent =
            absolute(axes[0]) * halfExtents.x + absolute(axes[1]) * halfExtents.y + absolute(axes[2]) * halfExtents.z;
        return {center - extent, center + extent};
    }
    Vec3 r{radius, radius, radius};
    return {minOf(segmentA, segmentB) - r, maxOf(segmentA, segmentB) + r};
}

bool shapesOverlap(const ColliderShape& a, const ColliderShape& b) {
    if (isRound(a) && isRound(b)) {
        float reach = a.radius + b.radius + kTouch;
        return segmentDistanceSquared(a.segmentA, a.segmentB, b.segmentA, b.segmentB) <= reach * reach;
    }
    if (isRound(a) || isRound(b)) {
        const ColliderShape& round = isRound(a) ? a : b;
        const ColliderShape& box = isRound(a) ? b : a;
        float reach = round.radius + kTouch;
        return segmentBoxDistanceSquared(box, round.segmentA, round.segmentB) <= reach * reach;
    }
    return boxesOverlap(a, b);
}

// ---- constraints in content ----

namespace {
const std::pair<RigidbodyConstraints, const char*> kConstraintNames[] = {
    {RigidbodyConstraints::FreezeAll, "FreezeAll"},
    {RigidbodyConstraints::FreezePosition, "FreezePosition"},
    {RigidbodyConstraints::FreezeRotation, "FreezeRotation"},
    {RigidbodyConstraints::FreezePositionX, "FreezePositionX"},
    {RigidbodyConstraints::FreezePositionY, "FreezePositionY"},
    {RigidbodyConstraints::FreezePositionZ, "FreezePositionZ"},
    {RigidbodyConstraints::FreezeRotationX, "FreezeRotationX"},
    {RigidbodyConstraints::FreezeRotationY, "FreezeRotationY"},
    {RigidbodyConstraints::FreezeRotationZ, "FreezeRotationZ"},
    {RigidbodyConstraints::None, "None"},
};

std::optional<RigidbodyConstraints> constraintByName(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    for (auto& [flag, name] : kConstraintNames)
        if (j.get<std::string>() == name) return flag;
    return std::nullopt;
}
}  // namespace

Json Codec<RigidbodyConstraints>::write(const RigidbodyConstraints& v, ReflectContext&) {
    Json out = Json::array();
    RigidbodyConstraints left = v & RigidbodyConstraints::FreezeAll;
    for (auto& [flag, name] : kConstraintNames) {
        if (flag == RigidbodyConstraints::None || !hasConstraints(left, flag)) continue;
        out.push_back(name);
        left &= ~flag;
    }
    return out;
}

void Codec<RigidbodyConstraints>::read(const Json& j, RigidbodyConstraints& v, ReflectContext& ctx) {
    constexpr int64_t kAll = static_cast<int64_t>(RigidbodyConstraints::FreezeAll);
    if (j.is_number_integer()) {
        int64_t mask = j.get<int64_t>();
        if (mask < 0 || (mask & ~kAll) != 0) {
            ctx.error("constraint mask " + j.dump() + " has bits outside FreezeAll (126)");
            return;
        }
        v = static_cast<RigidbodyConstraints>(mask);
        return;
    }
    if (j.is_string()) {
        if (auto flag = constraintByName(j))
            v = *flag;
        else
            ctx.error("unknown constraint " + j.dump());
        return;
    }
    if (j.is_array()) {
        RigidbodyConstraints all = RigidbodyConstraints::None;
        for (auto& item : j) {
            auto flag = constraintByName(item);
            if (!flag) {
                ctx.error("unknown constraint " + item.dump());
                return;
            }
            all |= *flag;
        }
        v = all;
        return;
    }
    ctx.error("expected a list of constraint names or a mask, got " + j.dump());
}

// ---- Rigidbody ----

Rigidbody::~Rigidbody() { onRelease(); }

void Rigidbody::onRelease() {
    if (system) system->removeBody(*this);
    system = nullptr;
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            forceSum += force;
            break;
        case ForceMode::Acceleration:
            accelerationSum += force;
            break;
        case ForceMode::Impulse:
            linear += force / std::max(mass, kMinMass);
            break;
        case ForceMode::VelocityChange:
            linear += force;
            break;
    }
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            torqueSum += torque;
            break;
        case ForceMode::Acceleration:
            angularAccelerationSum += torque;
            break;
        case ForceMode::Impulse:
            angular += torque / std::max(mass, kMinMass);
            break;
        case ForceMode::VelocityChange:
            angular += torque;
            break;
    }
}

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::setPosition(const Vec3& p) { transform().setPosition(p); }
void Rigidbody::setRotation(const Quat& q) { transform().setRotation(q); }

void Rigidbody::reflect(Reflector& r) {
    r.field("mass", mass);
    r.field("drag", drag);
    r.field("angularDrag", angularDrag);
    r.field("useGravity", useGravity);
    r.field("isKinematic", isKinematic);
    r.field("constraints", constraints);
}

void Rigidbody::onEnable() {
    system = &world().system<PhysicsSystem>();
    system->addBody(*this);
}

void Rigidbody::onDisable() {
    if (system) system->removeBody(*this);
}

void Rigidbody::integrate(float step, const Vec3& gravity) {
    Transform& t = transform();
    auto clearPending = [this] {
        forceSum = accelerationSum = torqueSum = angularAccelerationSum = Vec3{};
        targetPosition.reset();
        targetRotation.reset();
    };
    if (isKinematic) {
        if (targetPosition) t.setPosition(*targetPosition);
        if (targetRotation) t.setRotation(*targetRotation);
        clearPending();
        return;
    }
    float inverseMass = 1.0f / std::max(mass, kMinMass);
    Vec3 acceleration = forceSum * inverseMass + accelerationSum;
    if (useGravity) acceleration += gravity;
    linear += acceleration * step;
    if (drag > 0) linear *= 1.0f / (1.0f + drag * step);
    if (hasConstraints(constraints, RigidbodyConstraints::FreezePositionX)) linear.x = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezePositionY)) linear.y = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezePositionZ)) linear.z = 0;

    angular += (torqueSum * inverseMass + angularAccelerationSum) * step;
    if (angularDrag > 0) angular *= 1.0f / (1.0f + angularDrag * step);
    if (hasConstraints(constraints, RigidbodyConstraints::FreezeRotationX)) angular.x = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezeRotationY)) angular.y = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezeRotationZ)) angular.z = 0;

    if (targetPosition)
        t.setPosition(*targetPosition);
    else if (linear != Vec3{})
        t.setPosition(t.position() + linear * step);
    if (targetRotation) {
        t.setRotation(*targetRotation);
    } else if (angular != Vec3{}) {
        float degrees = angular.length() * step;
        t.setRotation(Quat::angleAxis(degrees, angular) * t.rotation());
    }
    clearPending();
}

// ---- colliders ----

Collider::~Collider() { onRelease(); }

void Collider::onRelease() {
    if (system) system->forgetCollider(*this);
    system = nullptr;
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Object* o = &object(); o; o = o->parent())
        if (Rigidbody* body = o->getComponent<Rigidbody>()) return body->enabled() ? body : nullptr;
    return nullptr;
}

void Collider::reflect(Reflector& r) {
    r.field("isTrigger", isTrigger);
    reflectShape(r, "center", center);
}

void Collider::onEnable() {
    system = &world().system<PhysicsSystem>();
    system->addCollider(*this);
    watchTransform(true);
}

void Collider::onDisable() {
    watchTransform(false);
    if (system) system->removeCollider(*this);
}

void Collider::onDestroy() {
    if (system) system->endContactsNow(*this);
}

void BoxCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    reflectShape(r, "size", size);
}

ColliderShape BoxCollider::shapeAt(const WorldPose& pose) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = worldCenter(pose);
    for (int i = 0; i < 3; ++i) s.axes[i] = pose.rotation * unitAxis(i);
    s.halfExtents = absolute(scale(pose.scale, size)) * 0.5f;
    return s;
}

Bounds BoxCollider::boundsAt(const WorldPose& pose) const {
    if (!(pose.rotation == Quat::identity())) return shapeAt(pose).bounds();
    // Most track items stand square to the track.
    Vec3 c = scale(pose.scale, center) + pose.position;
    Vec3 half = absolute(scale(pose.scale, size)) * 0.5f;
    return {c - half, c + half};
}

void SphereCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    reflectShape(r, "radius", radius);
}

ColliderShape SphereCollider::shapeAt(const WorldPose& pose) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = s.segmentA = s.segmentB = worldCenter(pose);
    Vec3 sc = absolute(pose.scale);
    s.radius = std::fabs(radius) * std::max({sc.x, sc.y, sc.z});
    return s;
}

void CapsuleCollider::reflect(Reflector& r) {
    Collider::reflect(r);
    reflectShape(r, "radius", radius);
    reflectShape(r, "height", height);
    reflectShape(r, "direction", direction);
    if (r.currentMode() == Reflector::Mode::Read && (direction < 0 || direction > 2)) {
        r.context().error("direction " + std::to_string(direction) + " is not an axis (0 x, 1 y, 2 z)");
        direction = 1;
    }
}

ColliderShape CapsuleCollider::shapeAt(const WorldPose& pose) const {
    int axis = direction >= 0 && direction <= 2 ? direction : 1;
    Vec3 sc = absolute(pose.scale);
    float along = component(sc, axis);
    float across = std::max(component(sc, (axis + 1) % 3), component(sc, (axis + 2) % 3));
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = worldCenter(pose);
    s.radius = std::fabs(radius) * across;
    float half = std::max(std::fabs(height) * along * 0.5f - s.radius, 0.0f);
    Vec3 dir = pose.rotation * unitAxis(axis);
    s.segmentA = s.center - dir * half;
    s.segmentB = s.center + dir * half;
    return s;
}

// ---- system ----

struct PhysicsSystem::Contact {
    Ref<Collider> side[2];
    uint64_t serial[2] = {0, 0};
    bool told[2] = {false, false};  // that side has had its entry
    bool gone = false;              // ended by a destruction; pending events for it are dropped
};

namespace {

// Resting colliders longer than this along z go to the list every body checks, so that one long
// zone does not make every look-up start far back.
constexpr float kLongCollider = 4.0f;
// Recent arrivals are merged into the bulk once they are more than this (or more than its square
// root); removals leave holes that are closed once they are this many and half of the list.
constexpr size_t kRecentLimit = 64;

bool byStart(const Bounds& a, const Bounds& b) { return a.min.z < b.min.z; }

}  // namespace

void PhysicsSystem::addCollider(Collider& c) {
    if (c.place != Collider::Place::None) return;
    if (c.serial == 0) c.serial = ++nextSerial;
    ++registered;
    ++membershipChanges;
    queue(c);
}

void PhysicsSystem::removeCollider(Collider& c) {
    if (c.place == Collider::Place::None) return;
    unlist(c);
    c.place = Collider::Place::None;
    --registered;
    ++membershipChanges;
}

void PhysicsSystem::colliderChanged(Collider& c) {
    switch (c.place) {
        case Collider::Place::Sorted:
            // It keeps its slot: most changes (a spinning item) move it a few places at most.
            queue(c, c.slot);
            break;
        case Collider::Place::Recent:
        case Collider::Place::Long:
        case Collider::Place::Parked:
            unlist(c);
            queue(c);
            break;
        default:  // not registered, already waiting, or refreshed every step anyway
            break;
    }
}

// A collider that turns in place is filed, from its first turn on, under a box that holds it in
// every rotation about its pivot: later turns leave that box as it is, and cost nothing until a body
// comes near.
void PhysicsSystem::colliderTurned(Collider& c) {
    if (!c.turning) {
        c.turning = true;
        colliderChanged(c);
        return;
    }
    if (c.place == Collider::Place::Parked) colliderChanged(c);
}

Bounds PhysicsSystem::restingBounds(const Collider& c) {
    WorldPose pose = worldPose(c.transform());
    if (!c.turning) return c.boundsAt(pose);
    ColliderShape s = c.shapeAt(pose);
    float reach;
    if (s.kind == ColliderShape::Kind::Box)
        reach = (s.center - pose.position).length() + s.halfExtents.length();
    else
        reach = std::max((s.segmentA - pose.position).length(), (s.segmentB - pose.position).length()) + s.radius;
    // Rounding must not leave a corner of the turned shape outside.
    reach = reach * (1.0f + 1e-5f) + kTouch;
    Vec3 r{reach, reach, reach};
    return {pose.position - r, pose.position + r};
}

void PhysicsSystem::queue(Collider& c, size_t sortedSlot) {
    c.place = Collider::Place::Queued;
    c.slot = queued.size();
    queued.push_back(&c);
    queuedFrom.push_back(sortedSlot);
}

// Puts a queued collider's new bounds into the slot it kept in `sorted` and moves it along to where
// they sort, telling each collider it passes its new slot. False when it no longer belongs there.
bool PhysicsSystem::resettle(Collider& c, size_t at) {
    Bounds box = restingBounds(c);
    if (!finite(box) || box.max.z - box.min.z > kLongCollider) return false;
    std::vector<Entry>& items = sorted.items;
    items[at].box = box;
    auto moved = [this](size_t to) {
        Collider* d = sorted.items[to].collider;
        if (!d) return;
        if (d->place == Collider::Place::Sorted)
            d->slot = to;
        else if (d->place == Collider::Place::Queued)
            queuedFrom[d->slot] = to;
    };
    while (at > 0 && byStart(box, items[at - 1].box)) {
        std::swap(items[at], items[at - 1]);
        moved(at--);
    }
    while (at + 1 < items.size() && byStart(items[at + 1].box, box)) {
        std::swap(items[at], items[at + 1]);
        moved(at++);
    }
    sorted.deepest = std::max(sorted.deepest, box.max.z - box.min.z);
    c.place = Collider::Place::Sorted;
    c.slot = at;
    return true;
}

// Takes the collider out of whatever list holds it; slots in the sorted lists become holes.
void PhysicsSystem::unlist(Collider& c) {
    switch (c.place) {
        case Collider::Place::Queued:
            queued[c.slot] = nullptr;
            if (size_t at = queuedFrom[c.slot]; at != kNowhere) {
                sorted.items[at].collider = nullptr;
                ++sorted.holes;
                queuedFrom[c.slot] = kNowhere;
            }
            break;
        case Collider::Place::Sorted:
            sorted.items[c.slot].collider = nullptr;
            ++sorted.holes;
            break;
        case Collider::Place::Recent:
            recent.items[c.slot].collider = nullptr;
            ++recent.holes;
            break;
        case Collider::Place::Long:
            longOnes[c.slot] = longOnes.back();
            longOnes[c.slot].collider->slot = c.slot;
            longOnes.pop_back();
            break;
        case Collider::Place::Moving:
            std::erase(moving, &c);
            break;
        case Collider::Place::None:
        case Collider::Place::Parked:
            break;
    }
}

void Collider::shapeChanged() {
    if (system) system->colliderChanged(*this);
}

void Collider::transformChanged(bool turnedInPlace) {
    if (!system) return;
    if (turnedInPlace)
        system->colliderTurned(*this);
    else
        system->colliderChanged(*this);
}

void PhysicsSystem::forgetCollider(Collider& c) {
    removeCollider(c);
    if (c.contactCount == 0) return;
    std::erase_if(contacts, [&](const std::shared_ptr<Contact>& ct) {
        int mine = ct->side[0].get() == &c ? 0 : (ct->side[1].get() == &c ? 1 : -1);
        if (mine < 0) return false;
        ct->gone = true;
        if (Collider* other = ct->side[1 - mine].get()) --other->contactCount;
        return true;
    });
    c.contactCount = 0;
}

void PhysicsSystem::endContactsNow(Collider& dyingCollider) {
    if (dyingCollider.contactCount == 0) return;
    std::vector<std::pair<std::shared_ptr<Contact>, int>> ended;
    std::erase_if(contacts, [&](const std::shared_ptr<Contact>& ct) {
        int mine = ct->side[0].get() == &dyingCollider ? 0 : (ct->side[1].get() == &dyingCollider ? 1 : -1);
        if (mine < 0) return false;
        ct->gone = true;
        if (Collider* other = ct->side[1 - mine].get()) --other->contactCount;
        ended.emplace_back(ct, 1 - mine);
        return true;
    });
    dyingCollider.contactCount = 0;
    // The collider is still alive here, so the other side can be told whom it lost.
    Ref<Collider> self(&dyingCollider);
    for (auto& [ct, otherSide] : ended) {
        Collider* other = ct->side[otherSide].get();
        if (!self) return;
        if (other && ct->told[otherSide]) notify(*other, dyingCollider, EventKind::Exit);
    }
}

void PhysicsSystem::addBody(Rigidbody& b) {
    if (std::find(bodies.begin(), bodies.end(), &b) == bodies.end()) bodies.push_back(&b);
    ++membershipChanges;
}

void PhysicsSystem::removeBody(Rigidbody& b) {
    std::erase(bodies, &b);
    ++membershipChanges;
}

void PhysicsSystem::physicsStep(float stepSeconds) {
    ++stamp;
    // Nothing below calls game code until dispatch(), so the lists stay as they are meanwhile.
    for (Rigidbody* b : bodies)
        if (b->isActiveAndEnabled()) b->integrate(stepSeconds, gravity);
    for (Rigidbody* b : bodies)
        if (b->isActiveAndEnabled()) takeAttached(*b);
    releaseMovingColliders();
    settleQueued();
    findPairs();
    mergeContacts();
    dispatch();
}

// The bodies' colliders leave the resting lists for as long as they have a body. What hangs below a
// body is found by walking down from it (cheaper than walking up from every collider), and kept
// until a collider or body comes or goes or an object changes parent.
void PhysicsSystem::takeAttached(Rigidbody& body) {
    std::array<uint64_t, 4> now = {membershipChanges, world.changesOfType<Collider>(), world.changesOfType<Rigidbody>(),
                                   world.attachmentChanges()};
    if (!body.attachedKnown || body.attachedWhen != now) {
        body.attached.clear();
        findAttached(body.object(), body.attached);
        body.attachedWhen = now;
        body.attachedKnown = true;
    }
    for (Collider* collider : body.attached) {
        collider->bodyStamp = stamp;
        collider->stepBody = &body;
        if (collider->place != Collider::Place::None && collider->place != Collider::Place::Moving) {
            unlist(*collider);
            collider->place = Collider::Place::Moving;
            moving.push_back(collider);
        }
    }
}

void PhysicsSystem::findAttached(Object& o, std::vector<Collider*>& out) {
    for (auto& c : o.allComponents())
        if (auto* collider = dynamic_cast<Collider*>(c.get())) out.push_back(collider);
    for (auto& child : o.children()) {
        // A child with a body of its own is that body's, or nobody's while it is disabled.
        if (!child->activeInHierarchy() || child->getComponent<Rigidbody>()) continue;
        findAttached(*child, out);
    }
}

// Colliders whose body went away or was disabled rest from now on.
void PhysicsSystem::releaseMovingColliders() {
    std::erase_if(moving, [this](Collider* c) {
        if (c->bodyStamp == stamp) return false;
        queue(*c);
        return true;
    });
}

// Works out the bounds of the resting colliders that arrived or changed, and files them.
void PhysicsSystem::settleQueued() {
    arrivals.clear();
    arrivals.reserve(queued.size());
    for (size_t i = 0; i < queued.size(); ++i) {
        Collider* c = queued[i];
        if (!c) continue;
        if (size_t at = queuedFrom[i]; at != kNowhere) {
            queuedFrom[i] = kNowhere;
            if (resettle(*c, at)) continue;
            sorted.items[at].collider = nullptr;
            ++sorted.holes;
        }
        Bounds box = restingBounds(*c);
        if (!finite(box)) {
            c->place = Collider::Place::Parked;
        } else if (box.max.z - box.min.z > kLongCollider) {
            c->place = Collider::Place::Long;
            c->slot = longOnes.size();
            longOnes.push_back({c, box});
        } else {
            arrivals.push_back({c, box});
        }
    }
    queued.clear();
    queuedFrom.clear();
    // Recent arrivals cost every look-up and every arrival a pass over them, a merge costs a pass
    // over the bulk: merging at the square root of the bulk keeps both small.
    size_t bulk = sorted.items.size() - sorted.holes;
    size_t limit = std::max(kRecentLimit, static_cast<size_t>(std::sqrt(static_cast<double>(bulk))));
    if (!arrivals.empty()) {
        std::sort(arrivals.begin(), arrivals.end(), [](const Entry& a, const Entry& b) {
            return a.box.min.z != b.box.min.z ? byStart(a.box, b.box) : a.collider->serial < b.collider->serial;
        });
        if (arrivals.size() > limit) {  // a whole track at once goes straight into the bulk
            mergeInto(sorted, arrivals);
            compact(sorted, Collider::Place::Sorted);
            std::vector<Entry>().swap(arrivals);
            std::vector<Collider*>().swap(queued);
            std::vector<size_t>().swap(queuedFrom);
            return;
        }
        mergeInto(recent, arrivals);
        for (size_t i = 0; i < recent.items.size(); ++i)
            if (Collider* c = recent.items[i].collider) {
                c->place = Collider::Place::Recent;
                c->slot = i;
            }
    }
    if (recent.items.size() - recent.holes > limit) {
        mergeInto(sorted, recent.items);
        recent = SortedList{};
        compact(sorted, Collider::Place::Sorted);
    } else if (sorted.holes > kRecentLimit && sorted.holes > sorted.items.size() / 2) {
        compact(sorted, Collider::Place::Sorted);
    }
}

// Merges sorted entries into a sorted list, dropping its holes and the new ones' holes.
void PhysicsSystem::mergeInto(SortedList& list, std::vector<Entry>& sortedNew) {
    if (list.items.empty()) {  // nothing to merge with: the new entries become the list
        list.items.swap(sortedNew);
        sortedNew.clear();
        list.holes = 0;
        list.deepest = 0;
        std::erase_if(list.items, [](const Entry& e) { return e.collider == nullptr; });
        for (const Entry& e : list.items) list.deepest = std::max(list.deepest, e.box.max.z - e.box.min.z);
        return;
    }
    std::vector<Entry> merged;
    merged.reserve(list.items.size() - list.holes + sortedNew.size());
    list.deepest = 0;
    auto a = list.items.begin(), b = sortedNew.begin();
    auto put = [&merged, &list](const Entry& e) {
        if (!e.collider) return;
        merged.push_back(e);
        list.deepest = std::max(list.deepest, e.box.max.z - e.box.min.z);
    };
    while (a != list.items.end() || b != sortedNew.end()) {
        if (b == sortedNew.end() || (a != list.items.end() && !byStart(b->box, a->box)))
            put(*a++);
        else
            put(*b++);
    }
    list.items.swap(merged);
    list.holes = 0;
}

void PhysicsSystem::compact(SortedList& list, Collider::Place place) {
    std::erase_if(list.items, [](const Entry& e) { return e.collider == nullptr; });
    list.holes = 0;
    list.deepest = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
        Entry& e = list.items[i];
        e.collider->place = place;
        e.collider->slot = i;
        list.deepest = std::max(list.deepest, e.box.max.z - e.box.min.z);
    }
}

// Only pairs with at least one body can touch, so resting colliders are never tested against
// each other. Each body's collider looks up the resting ones whose z range meets its own, and
// sweeps along z among the other bodies' colliders.
void PhysicsSystem::findPairs() {
    pairs.clear();
    movingEntries.clear();
    for (Collider* c : moving) {
        if (!c->isActiveAndEnabled()) continue;
        Bounds box = c->boundsAt(worldPose(c->transform()));
        if (finite(box)) movingEntries.push_back({c, box});
    }
    std::sort(movingEntries.begin(), movingEntries.end(), [](const Entry& a, const Entry& b) {
        return a.box.min.z != b.box.min.z ? byStart(a.box, b.box) : a.collider->serial < b.collider->serial;
    });
    for (size_t di = 0; di < movingEntries.size(); ++di) {
        const Entry& de = movingEntries[di];
        findResting(de, sorted);
        findResting(de, recent);
        for (const Entry& le : longOnes)
            if (le.box.min.z <= de.box.max.z && le.box.max.z >= de.box.min.z) considerResting(de, le);
        for (size_t k = di + 1; k < movingEntries.size() && movingEntries[k].box.min.z <= de.box.max.z; ++k)
            consider(de, movingEntries[k]);
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        return x.a->serial != y.a->serial ? x.a->serial < y.a->serial : x.b->serial < y.b->serial;
    });
}

void PhysicsSystem::findResting(const Entry& moving, const SortedList& list) {
    float from = moving.box.min.z - list.deepest;
    auto it = std::lower_bound(list.items.begin(), list.items.end(), from,
                               [](const Entry& e, float z) { return e.box.min.z < z; });
    for (; it != list.items.end() && it->box.min.z <= moving.box.max.z; ++it)
        if (it->collider && it->box.max.z >= moving.box.min.z) considerResting(moving, *it);
}

// The exact tests round differently with their sides swapped, so the one that starts first along z
// always goes first: touching shapes then give the same answer however the lists are kept.
void PhysicsSystem::considerResting(const Entry& moving, const Entry& filed) {
    // A turning collider is filed under a roomier box: everything below goes by its true bounds.
    Entry exact;
    if (filed.collider->turning) {
        exact = {filed.collider, filed.collider->boundsAt(worldPose(filed.collider->transform()))};
        if (!finite(exact.box) || exact.box.min.z > moving.box.max.z || exact.box.max.z < moving.box.min.z) return;
    }
    const Entry& resting = filed.collider->turning ? exact : filed;
    if (resting.box.min.z <= moving.box.min.z)
        consider(resting, moving);
    else
        consider(moving, resting);
}

void PhysicsSystem::consider(const Entry& a, const Entry& b) {
    Collider* ca = a.collider;
    Collider* cb = b.collider;
    if (!ca->isTrigger && !cb->isTrigger) return;
    Rigidbody* ba = ca->place == Collider::Place::Moving ? ca->stepBody : nullptr;
    Rigidbody* bb = cb->place == Collider::Place::Moving ? cb->stepBody : nullptr;
    if (ba == bb) return;  // one body's own colliders never touch each other
    if (a.box.min.x > b.box.max.x || b.box.min.x > a.box.max.x) return;
    if (a.box.min.y > b.box.max.y || b.box.min.y > a.box.max.y) return;
    // Resting colliders are only looked at here, so a pending destroy is noticed here too.
    if (!cb->isActiveAndEnabled() || !ca->isActiveAndEnabled()) return;
    if (!ca->overlaps(*cb)) return;
    if (ca->serial < cb->serial)
        pairs.push_back({ca, cb});
    else
        pairs.push_back({cb, ca});
}

void PhysicsSystem::mergeContacts() {
    nextContacts.clear();
    events.clear();
    auto push = [this](const std::shared_ptr<Contact>& ct, EventKind kind) {
        events.push_back({ct, 0, kind});
        events.push_back({ct, 1, kind});
    };
    size_t i = 0, j = 0;
    while (i < contacts.size() || j < pairs.size()) {
        int order;
        if (i == contacts.size()) {
            order = 1;
        } else if (j == pairs.size()) {
            order = -1;
        } else {
            const Contact& c = *contacts[i];
            const Pair& p = pairs[j];
            uint64_t ps0 = p.a->serial, ps1 = p.b->serial;
            order = c.serial[0] != ps0 ? (c.serial[0] < ps0 ? -1 : 1)
                                       : (c.serial[1] != ps1 ? (c.serial[1] < ps1 ? -1 : 1) : 0);
        }
        if (order == 0) {
            push(contacts[i], EventKind::Stay);
            nextContacts.push_back(contacts[i]);
            ++i;
            ++j;
        } else if (order > 0) {
            auto ct = std::make_shared<Contact>();
            const Pair& p = pairs[j++];
            ct->side[0] = p.a;
            ct->side[1] = p.b;
            ct->serial[0] = p.a->serial;
            ct->serial[1] = p.b->serial;
            ++p.a->contactCount;
            ++p.b->contactCount;
            push(ct, EventKind::Enter);
            nextContacts.push_back(std::move(ct));
        } else {
            const std::shared_ptr<Contact>& ct = contacts[i++];
            Collider* a = ct->side[0].get();
            Collider* b = ct->side[1].get();
            if (a) --a->contactCount;
            if (b) --b->contactCount;
            if (a && b)
                push(ct, EventKind::Exit);
            else
                ct->gone = true;
        }
    }
    std::swap(contacts, nextContacts);
}

void PhysicsSystem::dispatch() {
    // Events are taken out first: a callback may end contacts or add colliders, never re-enter a step.
    std::vector<Event> list;
    list.swap(events);
    for (const Event& e : list) deliver(e);
    list.clear();
    events.swap(list);  // keep the capacity for the next step
}

void PhysicsSystem::deliver(const Event& e) {
    Contact& ct = *e.contact;
    if (ct.gone) return;
    Collider* self = ct.side[e.side].get();
    Collider* other = ct.side[1 - e.side].get();
    if (!self || !other) return;
    if (e.kind == EventKind::Enter)
        ct.told[e.side] = true;
    else if (!ct.told[e.side])
        return;
    notify(*self, *other, e.kind);
}

void PhysicsSystem::notify(Collider& self, Collider& other, EventKind kind) {
    Ref<Collider> selfRef(&self), otherRef(&other);
    std::vector<Ref<Component>> receivers;
    auto collect = [&receivers](Object& o) {
        for (auto& c : o.allComponents())
            if (c.get() != &o.transform()) receivers.emplace_back(c.get());
    };
    collect(self.object());
    if (Rigidbody* body = self.attachedRigidbody(); body && &body->object() != &self.object()) collect(body->object());
    for (auto& r : receivers) {
        // Any callback may destroy either collider or the next receiver.
        if (!selfRef || !otherRef) return;
        Component* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        switch (kind) {
            case EventKind::Enter:
                c->onTriggerEnter(other);
                break;
            case EventKind::Stay:
                c->onTriggerStay(other);
                break;
            case EventKind::Exit:
                c->onTriggerExit(other);
                break;
        }
    }
}

void registerPhysicsTypes(TypeRegistry& types) {
    types.add<Rigidbody>("Rigidbody");
    types.add<BoxCollider>("BoxCollider");
    types.add<SphereCollider>("SphereCollider");
    types.add<CapsuleCollider>("CapsuleCollider");
}

}  // namespace engine
