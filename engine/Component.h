// Base of every behaviour attached to a scene object: the lifecycle hooks the frame loop calls,
// the enabled flag, timed routines and delayed calls owned by the component.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Handle.h"
#include "engine/Routine.h"
#include "engine/Signal.h"

namespace engine {

class Object;
class Transform;
class World;
class Collider;
class Reflector;

class Component : public Trackable {
public:
    Component() = default;
    ~Component() override;

    Object& object() const { return *owner; }
    Transform& transform() const;
    World& world() const;

    // The registered type name ("PlayerMovement"), or the C++ type name if unregistered.
    std::string typeName() const;

    bool enabled() const { return enabledSelf; }
    void setEnabled(bool value);
    // Enabled, on an object shown in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const;

    // Designer-set fields, declared once; loading, template copies and dumps all go through here.
    virtual void reflect(Reflector&) {}

    // Lifecycle hooks; the order in which the frame loop calls them is in docs/engine.md.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    // The base versions of the per-frame hooks mark themselves unused, so the frame loop stops
    // calling components that do not override them. Overrides never call these base versions.
    virtual void update() { emptyHooks |= kUpdateHook; }
    virtual void lateUpdate() { emptyHooks |= kLateUpdateHook; }
    virtual void fixedUpdate() { emptyHooks |= kFixedUpdateHook; }
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onDestroy() {}

    // Runs the routine at once up to its first wait; it then resumes from the frame loop.
    // A routine cannot start on a hidden object (it is dropped with a warning and the handle is done).
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle& handle) { handle.stop(); }
    void stopAllRoutines();

    // Calls fn once after `seconds` of scaled game time (0: on the next frame). Cancelled with the
    // handle or when the component is destroyed; hiding the object does not cancel it.
    DelayHandle invoke(std::function<void()> fn, float seconds);
    void cancelInvokes();

    bool isDestroyed() const { return destroyRequested; }
    // This component or its object is marked for destruction.
    bool beingDestroyed() const;

protected:
    // The component leaves the world: it lets go of the systems that keep it in their lists. Runs
    // once, when it is destroyed (after onDestroy, before its memory goes at a stage boundary).
    // A component whose destructor also lets go of a system makes that idempotent.
    virtual void onRelease() {}
    // Engine parts that keep something worked out from the object's world placement (collider
    // bounds) ask to be told when it changes, so that they never have to look for changes.
    void watchTransform(bool on);
    virtual void transformChanged() {}

private:
    friend class Object;
    friend class Transform;
    friend class World;

    static constexpr uint8_t kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4;

    Object* owner = nullptr;
    uint8_t emptyHooks = 0;
    bool enabledSelf = true;
    bool awoken = false;
    bool started = false;
    bool enableDelivered = false;  // onEnable ran and onDisable has not yet
    bool destroyRequested = false;
    bool destroying = false;  // destroyed on its own: its hooks are running or have run
    bool released = false;    // onRelease ran and the world forgot it; only its memory is left
    bool watchingTransform = false;
    uint8_t listedHooks = 0;  // the world's hook lists this component is on
    static constexpr uint32_t kNotWaiting = UINT32_MAX;
    uint32_t pendingSlot = kNotWaiting;  // its place in the world's list of those waiting to start
    uint64_t serial = 0;                 // creation order among the world's behaviours
    // The world's by-type lists that hold this component. Kept here because a component being
    // destroyed can no longer tell what type it was.
    uint64_t typeLists = 0;
};

template <class T>
T* componentCast(Component* c) {
    return dynamic_cast<T*>(c);
}

}  // namespace engine
