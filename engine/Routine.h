// Timed routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   Routine PlayerMovement::GlassWall(std::string reason) {
//       isFalling = true;
//       co_await wait(1.5f);
//       ...
//   }
//   startRoutine(GlassWall("Too slim"));
//
// A routine runs synchronously up to its first co_await; waits store an absolute wake-up time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Coroutine.h"
#include "engine/Handle.h"
#include "engine/Time.h"

namespace engine {

class Component;
class RoutineScheduler;

enum class RoutineState { Suspended, Running, Done, Cancelled };

struct RoutineEntry;
struct WaitAwaiter;

struct RoutineWait {
    enum class Kind { None, Scaled, Unscaled, NextFrame, Until, PhysicsStep, Child };
    Kind kind = Kind::None;
    Nanos wakeAt = 0;
    std::function<bool()> until;
    std::shared_ptr<RoutineEntry> child;
    // Set for a wait bound to a Ref: once its target is gone the routine ends, unresumed.
    bool watching = false;
    std::shared_ptr<Lifetime> watched;
    bool watchedGone() const { return watching && (!watched || !watched->alive); }
};

struct RoutineEntry {
    std::coroutine_handle<> handle;
    Ref<Component> owner;
    bool owned = false;
    RoutineState state = RoutineState::Suspended;
    RoutineWait wait;
    int64_t suspendedFrame = 0;
    uint64_t id = 0;
    std::shared_ptr<RoutineEntry> parent;  // set while a parent awaits this routine

    ~RoutineEntry();
    bool finished() const { return state == RoutineState::Done || state == RoutineState::Cancelled; }
};

// The value a routine function returns; hand it to Component::startRoutine.
class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        RoutineEntry* entry = nullptr;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }

    // Awaiting a routine inside another runs it as a child; the parent resumes once it has ended.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

    std::coroutine_handle<promise_type> release() { return std::exchange(handle, {}); }

private:
    std::coroutine_handle<promise_type> handle;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() noexcept { return false; }
    bool await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() noexcept {}
};

inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

// Stops or inspects a started routine; reads as done once it has ended or been stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineEntry> e) : entry(std::move(e)) {}
    bool running() const;
    RoutineState state() const;
    void stop();

    // Awaiting a handle resumes in the first frame after the routine ended (or was stopped).
    WaitAwaiter operator co_await() const;

private:
    std::weak_ptr<RoutineEntry> entry;
    friend class RoutineScheduler;
};

struct DelayEntry {
    Nanos at = 0;
    int64_t frame = 0;
    std::function<void()> fn;
    Ref<Component> owner;
    bool owned = false;
    bool cancelled = false;
};

class DelayHandle {
public:
    DelayHandle() = default;
    explicit DelayHandle(std::weak_ptr<DelayEntry> e) : entry(std::move(e)) {}
    void cancel() {
        if (auto e = entry.lock()) e->cancelled = true;
    }
    bool pending() const {
        auto e = entry.lock();
        return e && !e->cancelled;
    }

private:
    std::weak_ptr<DelayEntry> entry;
};

// Awaitables. Every wait resumes at the earliest in the next frame's routine stage.
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() noexcept {}
};

// Scaled seconds of game time (a time scale of 0 holds the routine).
WaitAwaiter wait(float seconds);
// Seconds of unscaled time: runs on while the game is paused.
WaitAwaiter waitUnscaled(float seconds);
WaitAwaiter nextFrame();
// Checked in every routine stage, first in the frame after the wait began.
WaitAwaiter waitUntil(std::function<bool()> condition);
// Resumes once `condition(*target)` holds; once the target is gone the routine ends there, and the
// condition is never called on a dead target. Write the condition without captures that own
// anything (see docs/engine.md, "Routines and lifetimes"):
//   co_await waitUntil(door, [](Door& d) { return d.isOpen(); });
template <class T, class Condition>
WaitAwaiter waitUntil(const Ref<T>& target, Condition condition);
// Resumes right after the next physics step has run and its contacts were reported.
WaitAwaiter waitPhysicsStep();

template <class T, class Condition>
WaitAwaiter waitUntil(const Ref<T>& target, Condition condition) {
    WaitAwaiter w;
    w.wait.kind = RoutineWait::Kind::Until;
    w.wait.watching = true;
    if (T* t = target.get()) w.wait.watched = t->lifetime();
    w.wait.until = [target, condition = std::move(condition)] {
        T* t = target.get();
        return t && condition(*t);
    };
    return w;
}

class Time;
class Log;

class RoutineScheduler {
public:
    RoutineScheduler(const Time& time, Log& log) : time(time), log(log) {}
    ~RoutineScheduler();

    RoutineHandle start(Routine routine, Component* owner);
    std::shared_ptr<RoutineEntry> startEntry(Routine routine, Component* owner);
    void stop(const std::shared_ptr<RoutineEntry>& entry);
    void stopOwnedBy(const Component* owner);
    void stopAll();

    DelayHandle delay(std::function<void()> fn, float seconds, Component* owner);
    void cancelDelaysOf(const Component* owner);

    // Frame-loop stages.
    void resumeFrame();
    void resumePhysicsStep();
    void runDelayedCalls();

    size_t count() const;

private:
    bool due(const RoutineEntry& e, bool physicsStage) const;
    void resume(const std::shared_ptr<RoutineEntry>& e);
    void finish(const std::shared_ptr<RoutineEntry>& e, RoutineState state);
    void compact();

    friend struct WaitAwaiter;
    friend class Routine;

    const Time& time;
    Log& log;
    std::vector<std::shared_ptr<RoutineEntry>> entries;
    std::vector<std::shared_ptr<DelayEntry>> delays;
    uint64_t nextId = 1;
    int depth = 0;
};

}  // namespace engine
