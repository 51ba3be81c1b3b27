// The physics components: bodies and how they move in a step, colliders and how they tell the
// system they came, went or changed, and the constraints as content writes them.
#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/Object.h"

namespace engine {

namespace {

// Floor for the mass wherever it divides: a body with zero or negative mass acts as one of 1e-7,
// which keeps the division finite.
constexpr float kMinMass = 1e-7f;

}  // namespace

// ---- constraints in content ----

namespace {
// Order matters to write(), which takes names from the top: the combined flags must come before
// the single axes they contain, or a full mask would be written axis by axis.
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
    // Each name written takes its bits out of `left`, so no axis is named twice: mask 114 (2 +
    // 112) gives FreezeRotation, then FreezePositionX. None is skipped because hasConstraints is
    // true for it on any value; an empty list stands for it and reads back as None.
    RigidbodyConstraints left = v & RigidbodyConstraints::FreezeAll;
    for (auto& [flag, name] : kConstraintNames) {
        if (flag == RigidbodyConstraints::None || !hasConstraints(left, flag)) continue;
        out.push_back(name);
        left &= ~flag;
    }
    return out;
}

// `v` is assigned only once the whole input is accepted, so a bad name late in a list leaves the
// old constraints in place. A mask of 1 is refused, since the lowest flag is 2.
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

// The destructor calls this too; clearing the pointer makes a second call do nothing.
void Rigidbody::onRelease() {
    if (system) system->removeBody(*this);
    system = nullptr;
}

// Force and Acceleration gather in sums until integrate() spends and clears them, so Force is
// divided by the mass the body has at the step. Impulse and VelocityChange alter the velocity at
// once, with the mass of this moment. Force 10 on mass 2 over a 0.02 step adds 0.1 to the
// velocity.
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

// Velocity is brought up to date first and the move then uses the new value. Freezing comes after
// forces, gravity and drag so that none of them can leave motion on a frozen axis. A kinematic
// body follows only its move targets, and whatever forces were pending are dropped.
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
    // Dividing rather than subtracting keeps heavy drag from reversing the motion: drag 50 with a
    // 0.02 step halves the velocity.
    if (drag > 0) linear *= 1.0f / (1.0f + drag * step);
    if (hasConstraints(constraints, RigidbodyConstraints::FreezePositionX)) linear.x = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezePositionY)) linear.y = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezePositionZ)) linear.z = 0;

    angular += (torqueSum * inverseMass + angularAccelerationSum) * step;
    if (angularDrag > 0) angular *= 1.0f / (1.0f + angularDrag * step);
    if (hasConstraints(constraints, RigidbodyConstraints::FreezeRotationX)) angular.x = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezeRotationY)) angular.y = 0;
    if (hasConstraints(constraints, RigidbodyConstraints::FreezeRotationZ)) angular.z = 0;

    // A target replaces this step's displacement, frozen axes included, and leaves the velocity as
    // it was. Without a target or velocity the position is not written at all.
    if (targetPosition)
        t.setPosition(*targetPosition);
    else if (linear != Vec3{})
        t.setPosition(t.position() + linear * step);
    if (targetRotation) {
        t.setRotation(*targetRotation);
    } else if (angular != Vec3{}) {
        // The length of the angular velocity is the turn rate and its direction the axis: (0, 90,
        // 0) over 0.02 turns 1.8 degrees. Multiplying on the left makes that axis a world axis.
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

// The first body met going up decides, even a disabled one: an enabled body higher up is then not
// considered. A body already marked destroyed is passed over by getComponent.
Rigidbody* Collider::attachedRigidbody() const {
    for (const Object* o = &object(); o; o = o->parent())
        if (Rigidbody* body = o->getComponent<Rigidbody>()) return body->enabled() ? body : nullptr;
    return nullptr;
}

void Collider::reflect(Reflector& r) {
    r.field("isTrigger", isTrigger);
    // Goes through a copy and ShapeField's assignment, so reading a different value reaches
    // shapeChanged() and an unchanged one tells nobody.
    reflectShape(r, "center", center);
}

void Collider::onEnable() {
    system = &world().system<PhysicsSystem>();
    system->addCollider(*this);
    watchTransform(true);
}

// Stops watching before leaving the system. The pointer stays set until onRelease(), so
// onDestroy() can still end contacts, and a shape change on a disabled collider still reaches
// colliderChanged().
void Collider::onDisable() {
    watchTransform(false);
    if (system) system->removeCollider(*this);
}

void Collider::onDestroy() {
    if (system) system->endContactsNow(*this);
}

void Collider::shapeChanged() {
    if (system) system->colliderChanged(*this);
}

// Before the first onEnable() there is no system to tell. A turn in place is reported apart
// because a resting collider's kept box can hold it in every rotation, while a move cannot be
// covered that way.
void Collider::transformChanged(bool turnedInPlace) {
    if (!system) return;
    if (turnedInPlace)
        system->colliderTurned(*this);
    else
        system->colliderChanged(*this);
}

// Collider itself is not registered: its shapeAt() is pure virtual, so only the concrete shapes
// can be created.
void registerPhysicsTypes(TypeRegistry& types) {
    types.add<Rigidbody>("Rigidbody");
    types.add<BoxCollider>("BoxCollider");
    types.add<SphereCollider>("SphereCollider");
    types.add<CapsuleCollider>("CapsuleCollider");
}

}  // namespace engine
