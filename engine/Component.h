// Base of every behaviour attached to a scene object: the lifecycle hooks the frame loop calls,
// the enabled flag, timed routines and delayed calls owned by the component.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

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
    // Whether onTriggerStay may do something here: false once it is known to be the empty one.
    bool mayHearTriggerStay() const { return !(emptyHooks & kTriggerStayHook); }

    // Designer-set fields, declared once; loading, template copies and dumps all go through here.
    virtual void reflect(Reflector&) {}

    // Lifecycle hooks; the order in which the frame loop calls them is in docs/engine.md.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    // The base versions of the per-frame hooks mark themselves unused, so the frame loop stops
    // calling components that do not override them. Overrides never call these base versions.
    // Components made through addComponent or the type registry are known not to override them
    // from the start (hooksLeftEmpty), so they never join those lists at all.
    virtual void update() { emptyHooks |= kUpdateHook; }
    virtual void lateUpdate() { emptyHooks |= kLateUpdateHook; }
    virtual void fixedUpdate() { emptyHooks |= kFixedUpdateHook; }
    virtual void onTriggerEnter(Collider&) {}
    // Told every physics step a contact lasts, so the same holds for it: physics passes over
    // components known to leave it as it is here.
    virtual void onTriggerStay(Collider&) { emptyHooks |= kTriggerStayHook; }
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
    // `turnedInPlace`: only the object's own rotation changed, so its position and scale are the same.
    void watchTransform(bool on);
    virtual void transformChanged(bool /*turnedInPlace*/) {}

    static constexpr uint8_t kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4, kTriggerStayHook = 8;
    // The per-frame hooks that T leaves as they are here, read from T's own declarations. A hook
    // T declares where this class cannot see it counts as overridden.
    template <class T>
    static constexpr uint8_t hooksLeftEmpty() {
        uint8_t empty = 0;
        if constexpr (requires { &T::update; })
            if constexpr (std::is_same_v<decltype(&T::update), void (Component::*)()>) empty |= kUpdateHook;
        if constexpr (requires { &T::lateUpdate; })
            if constexpr (std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) empty |= kLateUpdateHook;
        if constexpr (requires { &T::fixedUpdate; })
            if constexpr (std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) empty |= kFixedUpdateHook;
        if constexpr (requires { &T::onTriggerStay; })
            if constexpr (std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)>)
                empty |= kTriggerStayHook;
        return empty;
    }

private:
    friend class Object;
    friend class Transform;
    friend class World;
    friend class TypeRegistry;

    Object* owner = nullptr;
    // Flags as bits: a big scene has a few of these per object.
    uint8_t emptyHooks : 4 = 0;
    uint8_t listedHooks : 3 = 0;  // the world's hook lists this component is on
    bool enabledSelf : 1 = true;
    bool awoken : 1 = false;
    bool started : 1 = false;
    bool enableDelivered : 1 = false;  // onEnable ran and onDisable has not yet
    bool destroyRequested : 1 = false;
    bool destroying : 1 = false;  // destroyed on its own: its hooks are running or have run
    bool released : 1 = false;    // onRelease ran and the world forgot it; only its memory is left
    bool watchingTransform : 1 = false;

protected:
    // One byte a derived engine type may keep something of its own in (the transform its stale
    // mark), so that it need not grow by a word: a big scene has one of those per object.
    mutable uint8_t spareByte = 0;

private:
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
