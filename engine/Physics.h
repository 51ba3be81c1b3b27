// Physics bodies, colliders and trigger contacts. Bodies move by their velocity in every physics
// step; colliders report trigger entry, stay and exit to the components of their objects. There
// is no collision response: a solid collider only matters as the other side of a trigger.
// The rules (who gets which event, and when) are written down in docs/physics.md.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/World.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;

// Axes a body's own motion leaves alone. Position axes are world axes; rotation axes are the
// world axes of the angular velocity.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator^(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) ^ static_cast<uint32_t>(b));
}
// Complement within the meaningful bits, so ~FreezePositionY keeps every other axis.
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) &
                                             static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
constexpr RigidbodyConstraints& operator|=(RigidbodyConstraints& a, RigidbodyConstraints b) { return a = a | b; }
constexpr RigidbodyConstraints& operator&=(RigidbodyConstraints& a, RigidbodyConstraints b) { return a = a & b; }
// True when every axis of `flags` is frozen in `value`.
constexpr bool hasConstraints(RigidbodyConstraints value, RigidbodyConstraints flags) {
    return (value & flags) == flags;
}

// Content writes constraints as a list of names (["FreezePositionY", "FreezeRotation"]), a single
// name, or the bit mask as a whole number.
template <>
struct Codec<RigidbodyConstraints> {
    static Json write(const RigidbodyConstraints& v, ReflectContext& ctx);
    static void read(const Json& j, RigidbodyConstraints& v, ReflectContext& ctx);
};

enum class ForceMode {
    Force,           // mass-dependent, spread over the next step
    Acceleration,    // mass-independent, spread over the next step
    Impulse,         // mass-dependent, at once
    VelocityChange,  // mass-independent, at once
};

struct Bounds {
    Vec3 min{}, max{};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
               o.min.z <= max.z;
    }
    bool contains(const Vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

// World placement composed the way Transform composes it (rotation and lossy scale of the parent).
struct WorldPose {
    Vec3 position{};
    Quat rotation{};
    Vec3 scale = Vec3::one();
};
WorldPose worldPose(const Transform& t);

// A collider's shape in world space. Spheres and capsules are a core segment swept by a radius
// (a sphere's segment has both ends at its centre); boxes are oriented boxes.
struct ColliderShape {
    enum class Kind { Sphere, Capsule, Box };
    Kind kind = Kind::Sphere;
    Vec3 center{};
    float radius = 0;
    Vec3 segmentA{}, segmentB{};
    Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
    Vec3 halfExtents{};

    Bounds bounds() const;
};

// Closed shapes: touching counts as overlapping.
bool shapesOverlap(const ColliderShape& a, const ColliderShape& b);

class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;  // linear: velocity *= 1 / (1 + drag * step)
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    ~Rigidbody() override;

    Vec3 velocity() const { return linear; }
    void setVelocity(const Vec3& v) { linear = v; }
    // Degrees per second about the world axes.
    Vec3 angularVelocity() const { return angular; }
    void setAngularVelocity(const Vec3& degreesPerSecond) { angular = degreesPerSecond; }

    // Ignored on a kinematic body. Torque has no inertia tensor: angular change = torque / mass.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    Vec3 position() const;
    Quat rotation() const;
    // Teleports at once.
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    // Takes effect in the next physics step, in place of that step's own displacement or turn.
    void movePosition(const Vec3& target) { targetPosition = target; }
    void moveRotation(const Quat& target) { targetRotation = target.normalized(); }

    void reflect(Reflector& r) override;
    void onEnable() override;
    void onDisable() override;

protected:
    void onRelease() override;

private:
    friend class PhysicsSystem;
    void integrate(float step, const Vec3& gravity);

    Vec3 linear{}, angular{};
    Vec3 forceSum{}, accelerationSum{}, torqueSum{}, angularAccelerationSum{};
    std::optional<Vec3> targetPosition;
    std::optional<Quat> targetRotation;
    PhysicsSystem* system = nullptr;
    // The colliders found below the body, and what had to stay the same for them to stay found.
    std::vector<Collider*> attached;
    std::array<uint64_t, 4> attachedWhen{};
    bool attachedKnown = false;
};

class Collider;

// A field that decides a collider's shape. Assigning a different value tells the physics, which
// keeps the bounds of colliders without a body from one step to the next.
template <class T>
class ShapeField {
public:
    ShapeField(Collider* owner, T initial) : owner(owner), value(initial) {}
    ShapeField(const ShapeField&) = delete;
    ShapeField& operator=(const ShapeField& other) { return *this = other.value; }
    ShapeField& operator=(const T& v);
    operator const T&() const { return value; }

private:
    Collider* owner;
    T value;
};

class Collider : public Component {
    // Where the system keeps the collider: nowhere (not registered), waiting for its bounds to be
    // worked out, in one of the lists of colliders without a body, parked (bounds not finite), or
    // among the bodies' colliders of the last step.
    enum class Place : uint8_t { None, Queued, Sorted, Recent, Long, Parked, Moving };
    // Declared ahead of the rest so that they share a word with the trigger flag: a long track
    // has tens of thousands of colliders.
    Place place = Place::None;

public:
    bool isTrigger = false;

private:
    // It turns in place (a spinning item): while it rests, the system keeps a box that holds it
    // in every rotation about its pivot, and works out its true bounds only when a body comes near.
    bool turning = false;
    int contactCount = 0;

public:
    ShapeField<Vec3> center{this, {}};  // offset in the object's space

    ~Collider() override;

    // The body on this object or the nearest parent that has one; null when that body is disabled.
    Rigidbody* attachedRigidbody() const;
    ColliderShape worldShape() const { return shapeAt(worldPose(transform())); }
    Bounds bounds() const { return worldShape().bounds(); }
    // Overlap of the two shapes as they stand now, whatever their flags.
    bool overlaps(const Collider& other) const { return shapesOverlap(worldShape(), other.worldShape()); }

    void reflect(Reflector& r) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The shape or the placement changed.
    void shapeChanged();

protected:
    void onRelease() override;
    virtual ColliderShape shapeAt(const WorldPose& pose) const = 0;
    // Shapes with a cheaper way to their bounds say so.
    virtual Bounds boundsAt(const WorldPose& pose) const { return shapeAt(pose).bounds(); }
    Vec3 worldCenter(const WorldPose& pose) const { return pose.rotation * scale(pose.scale, center) + pose.position; }
    void transformChanged(bool turnedInPlace) override;
    template <class T>
    static void reflectShape(Reflector& r, const char* name, ShapeField<T>& field) {
        T value = field;
        r.field(name, value);
        field = value;
    }

private:
    friend class PhysicsSystem;

    PhysicsSystem* system = nullptr;
    size_t slot = 0;         // index in the list `place` names
    uint64_t serial = 0;     // registration order; orders events
    uint64_t bodyStamp = 0;  // step in which stepBody was found
    Rigidbody* stepBody = nullptr;
};

template <class T>
ShapeField<T>& ShapeField<T>::operator=(const T& v) {
    if (value == v) return *this;
    value = v;
    owner->shapeChanged();
    return *this;
}

class BoxCollider final : public Collider {
public:
    ShapeField<Vec3> size{this, Vec3::one()};
    void reflect(Reflector& r) override;

protected:
    ColliderShape shapeAt(const WorldPose& pose) const override;
    Bounds boundsAt(const WorldPose& pose) const override;
};

class SphereCollider final : public Collider {
public:
    ShapeField<float> radius{this, 0.5f};
    void reflect(Reflector& r) override;

protected:
    ColliderShape shapeAt(const WorldPose& pose) const override;
};

// Height is end to end, caps included; direction is the object axis it runs along (0 x, 1 y, 2 z).
class CapsuleCollider final : public Collider {
public:
    ShapeField<float> radius{this, 0.5f};
    ShapeField<float> height{this, 2.0f};
    ShapeField<int> direction{this, 1};
    void reflect(Reflector& r) override;

protected:
    ColliderShape shapeAt(const WorldPose& pose) const override;
};

// Colliders without a body stay where they are between steps, so their bounds are kept, sorted
// along z (the track's length), and worked out again only when the collider says it changed.
// Each step refreshes only the bodies' colliders, and each of those looks up the resting
// colliders whose z range meets its own: the cost of a step follows the bodies and what they
// touch, not the length of the track.
class PhysicsSystem : public WorldSystem {
public:
    explicit PhysicsSystem(World& w) : world(w) {}

    Vec3 gravity{0.0f, -9.81f, 0.0f};

    void physicsStep(float stepSeconds) override;

    size_t colliderCount() const { return registered; }
    size_t bodyCount() const { return bodies.size(); }
    size_t contactCount() const { return contacts.size(); }

private:
    friend class Collider;
    friend class Rigidbody;

    struct Contact;
    struct Entry {
        Collider* collider = nullptr;  // null: removed, the slot waits for the next compaction
        Bounds box;
    };
    // Resting colliders sorted by box.min.z; `deepest` bounds how far before a z range a box
    // that reaches into it can start.
    struct SortedList {
        std::vector<Entry> items;
        size_t holes = 0;
        float deepest = 0;
    };
    struct Pair {
        Collider* a;
        Collider* b;
    };
    static constexpr size_t kNowhere = static_cast<size_t>(-1);
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        std::shared_ptr<Contact> contact;
        int side;
        EventKind kind;
    };

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);
    void colliderTurned(Collider& c);
    // The box a resting collider is filed under.
    static Bounds restingBounds(const Collider& c);
    void unlist(Collider& c);
    void queue(Collider& c, size_t sortedSlot = kNowhere);
    bool resettle(Collider& c, size_t at);
    void endContactsNow(Collider& dying);
    void forgetCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);

    void takeAttached(Rigidbody& body);
    void findAttached(Object& o, std::vector<Collider*>& out);
    void releaseMovingColliders();
    void settleQueued();
    void mergeInto(SortedList& list, std::vector<Entry>& sortedNew);
    void compact(SortedList& list, Collider::Place place);
    void findPairs();
    void findResting(const Entry& moving, const SortedList& list);
    void considerResting(const Entry& moving, const Entry& resting);
    void consider(const Entry& a, const Entry& b);
    void mergeContacts();
    void dispatch();
    void deliver(const Event& e);
    void notify(Collider& self, Collider& other, EventKind kind);

    std::vector<Rigidbody*> bodies;  // registration order
    size_t registered = 0;
    // Resting colliders: the bulk, a small list of recent arrivals merged into it now and then,
    // and the few long ones (floors, zones) that every body checks.
    SortedList sorted, recent;
    std::vector<Entry> longOnes;
    std::vector<Collider*> queued;  // bounds to work out before the next sweep; null when gone
    // For each queued collider that rests in `sorted`: its slot there, kept until its new bounds are known.
    std::vector<size_t> queuedFrom;
    std::vector<Collider*> moving;  // the bodies' colliders of the last step
    std::vector<Entry> movingEntries;
    std::vector<Entry> arrivals;
    std::vector<Pair> pairs;
    std::vector<std::shared_ptr<Contact>> contacts, nextContacts;  // sorted by serial pair
    std::vector<Event> events;
    uint64_t stamp = 0;
    uint64_t nextSerial = 0;
    uint64_t membershipChanges = 0;  // colliders and bodies registered or left
    World& world;
};

void registerPhysicsTypes(TypeRegistry& types);

}  // namespace engine
