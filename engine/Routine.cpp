/*
 * Runs coroutines and delayed calls in step with the frames of one scheduler. A started routine
 * gets an entry that owns its coroutine frame and runs at once up to its first wait; awaiting
 * stores the wait in the entry, and resumeFrame or resumePhysicsStep later asks due() whether to
 * go on. When a routine ends, finish destroys its frame and continues a parent that awaits it.
 * Routines can start and stop others while they run, so a pass works by index on copied pointers,
 * and finished entries are compacted away only when depth is back at zero.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

RoutineEntry::~RoutineEntry() {
    if (handle) handle.destroy();
}

void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown failure";
    try {
        // Rethrowing the current exception is how its type is found here. It is logged and goes no
        // further, so the routine ends as Done and an awaiting parent continues.
        throw;
    } catch (const std::exception& ex) {
        what = ex.what();
    } catch (...) {
    }
    if (scheduler) scheduler->log.error("routine failed: " + what);
}

bool RoutineHandle::running() const {
    auto e = entry.lock();
    return e && !e->finished();
}

RoutineState RoutineHandle::state() const {
    auto e = entry.lock();
    // Once the entry has been freed the answer is Done, even for a routine that was cancelled.
    return e ? e->state : RoutineState::Done;
}

WaitAwaiter RoutineHandle::operator co_await() const {
    // Only watches the entry without owning it or becoming its parent, so stopping the waiting
    // routine leaves the watched one running.
    return waitUntil([watched = entry] {
        auto e = watched.lock();
        return !e || e->finished();
    });
}

void RoutineHandle::stop() {
    auto e = entry.lock();
    if (!e || e->finished()) return;
    // Entry handles all come from a Routine, which makes this cast of the address valid. The check
    // above ensures that the frame still exists.
    auto* promise = &std::coroutine_handle<Routine::promise_type>::from_address(e->handle.address()).promise();
    if (promise->scheduler) promise->scheduler->stop(e);
}

namespace {
WaitAwaiter makeWait(RoutineWait::Kind kind, Nanos relative = 0, std::function<bool()> until = {}) {
    WaitAwaiter w;
    w.wait.kind = kind;
    w.wait.wakeAt = relative;
    w.wait.until = std::move(until);
    return w;
}
}  // namespace

// Negative times count as zero, and even zero waits for the next frame, because due() demands a
// later one.
WaitAwaiter wait(float seconds) { return makeWait(RoutineWait::Kind::Scaled, durationNanos(std::max(0.0f, seconds))); }
WaitAwaiter waitUnscaled(float seconds) {
    return makeWait(RoutineWait::Kind::Unscaled, durationNanos(std::max(0.0f, seconds)));
}
WaitAwaiter nextFrame() { return makeWait(RoutineWait::Kind::NextFrame); }
WaitAwaiter waitUntil(std::function<bool()> condition) {
    return makeWait(RoutineWait::Kind::Until, 0, std::move(condition));
}
WaitAwaiter waitPhysicsStep() { return makeWait(RoutineWait::Kind::PhysicsStep); }

void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    RoutineEntry* e = h.promise().entry;
    const Time& time = h.promise().scheduler->time;
    e->wait = std::move(wait);
    // Until here wakeAt is a duration; adding the clock makes it a moment. With the scaled clock
    // at 5 s, wait(2) wakes at 7 s.
    if (e->wait.kind == RoutineWait::Kind::Scaled) e->wait.wakeAt += time.scaledNanos();
    if (e->wait.kind == RoutineWait::Kind::Unscaled) e->wait.wakeAt += time.unscaledNanos();
    e->suspendedFrame = time.frameCount();
    // A routine stopped during its own run must stay Cancelled, or resume() would miss the stop.
    if (e->state != RoutineState::Cancelled) e->state = RoutineState::Suspended;
}

// Returning false lets the parent go on without suspending, which happens when the child is empty
// or finishes in its first run. The child inherits the owner, so it stops when that owner goes.
bool Routine::ChildAwaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
    auto& pp = parent.promise();
    RoutineScheduler* scheduler = pp.scheduler;
    std::shared_ptr<RoutineEntry> parentEntry;
    for (auto& e : scheduler->entries)
        if (e.get() == pp.entry) parentEntry = e;
    Component* owner = pp.entry->owned ? pp.entry->owner.get() : nullptr;
    auto h = child.release();
    if (!h) return false;
    auto childEntry = std::make_shared<RoutineEntry>();
    childEntry->handle = h;
    childEntry->id = scheduler->nextId++;
    childEntry->owned = pp.entry->owned;
    childEntry->owner = owner;
    childEntry->parent = parentEntry;
    h.promise().scheduler = scheduler;
    h.promise().entry = childEntry.get();
    scheduler->entries.push_back(childEntry);
    // The parent is still Running here, so finish does not resume it if the child ends at once;
    // the false below does that instead.
    scheduler->resume(childEntry);
    if (childEntry->finished()) {
        childEntry->parent.reset();
        return false;
    }
    pp.entry->wait = RoutineWait{};
    pp.entry->wait.kind = RoutineWait::Kind::Child;
    // Set even when the parent was cancelled meanwhile, as finish then finds the child here and
    // stops it.
    pp.entry->wait.child = childEntry;
    pp.entry->suspendedFrame = scheduler->time.frameCount();
    if (pp.entry->state != RoutineState::Cancelled) pp.entry->state = RoutineState::Suspended;
    return true;
}

RoutineScheduler::~RoutineScheduler() { stopAll(); }

std::shared_ptr<RoutineEntry> RoutineScheduler::startEntry(Routine routine, Component* owner) {
    auto h = routine.release();
    auto e = std::make_shared<RoutineEntry>();
    e->id = nextId++;
    if (!h) {
        e->state = RoutineState::Done;
        return e;
    }
    e->handle = h;
    e->owned = owner != nullptr;
    e->owner = owner;
    // Both must be set before the first resume, because the first co_await reads them.
    h.promise().scheduler = this;
    h.promise().entry = e.get();
    entries.push_back(e);
    resume(e);
    return e;
}

RoutineHandle RoutineScheduler::start(Routine routine, Component* owner) {
    return RoutineHandle(startEntry(std::move(routine), owner));
}

// Here e is a reference, so callers pass a pointer of their own, not an element of entries, which
// may be reallocated during the run. Reaching the end is tested first, so a routine stopped in its
// last stretch counts as Done.
void RoutineScheduler::resume(const std::shared_ptr<RoutineEntry>& e) {
    e->state = RoutineState::Running;
    ++depth;
    e->handle.resume();
    --depth;
    if (e->handle.done()) {
        finish(e, RoutineState::Done);
    } else if (e->state == RoutineState::Cancelled) {
        finish(e, RoutineState::Cancelled);
    }
}

void RoutineScheduler::finish(const std::shared_ptr<RoutineEntry>& e, RoutineState state) {
    e->state = state;
    if (e->handle) {
        // The handle is emptied before the frame is destroyed, so the entry's destructor does not
        // destroy it again.
        auto h = std::exchange(e->handle, {});
        h.destroy();
    }
    if (e->wait.child) {
        auto child = std::exchange(e->wait.child, nullptr);
        if (!child->finished()) stop(child);
        child->parent.reset();
    }
    // Parent and child point at each other; taking the link out here breaks that ring.
    auto parent = std::exchange(e->parent, nullptr);
    // A parent awaiting this routine continues at once, in the same stage, as a plain call would.
    if (parent && parent->state == RoutineState::Suspended && parent->wait.kind == RoutineWait::Kind::Child &&
        parent->wait.child == e) {
        parent->wait = RoutineWait{};
        resume(parent);
    }
}

void RoutineScheduler::stop(const std::shared_ptr<RoutineEntry>& e) {
    if (e->finished()) return;
    if (e->state == RoutineState::Running) {
        // Stopped from inside its own run: it ends when control comes back to the scheduler.
        e->state = RoutineState::Cancelled;
        return;
    }
    // Without the link, finish does not resume the parent inside this call. The parent goes on in
    // a later frame, when due() sees the child finished.
    e->parent.reset();
    finish(e, RoutineState::Cancelled);
}

void RoutineScheduler::stopOwnedBy(const Component* owner) {
    auto copy = entries;
    for (auto& e : copy)
        if (e->owned && (e->owner.get() == owner || !e->owner)) stop(e);
    if (depth == 0) compact();
}

void RoutineScheduler::stopAll() {
    auto copy = entries;
    for (auto& e : copy) stop(e);
    entries.clear();
    delays.clear();
}

DelayHandle RoutineScheduler::delay(std::function<void()> fn, float seconds, Component* owner) {
    auto d = std::make_shared<DelayEntry>();
    d->at = time.scaledNanos() + durationNanos(std::max(0.0f, seconds));
    d->frame = time.frameCount();
    d->fn = std::move(fn);
    d->owned = owner != nullptr;
    d->owner = owner;
    delays.push_back(d);
    return DelayHandle(d);
}

void RoutineScheduler::cancelDelaysOf(const Component* owner) {
    // Calls are only marked, since runDelayedCalls may be walking the list; it erases them at its
    // end.
    for (auto& d : delays)
        if (d->owned && d->owner.get() == owner) d->cancelled = true;
}

bool RoutineScheduler::due(const RoutineEntry& e, bool physicsStage) const {
    using K = RoutineWait::Kind;
    if (e.wait.kind == K::PhysicsStep) return physicsStage;
    if (physicsStage) return false;
    // A routine suspended in frame 10 is not due before frame 11. Physics waits are answered
    // above, without this test.
    if (time.frameCount() <= e.suspendedFrame) return false;
    switch (e.wait.kind) {
        case K::None:
        case K::NextFrame:
            return true;
        case K::Scaled:
            return time.scaledNanos() >= e.wait.wakeAt;
        case K::Unscaled:
            return time.unscaledNanos() >= e.wait.wakeAt;
        case K::Until:
            return !e.wait.until || e.wait.until();
        case K::Child:
            return !e.wait.child || e.wait.child->finished();
        case K::PhysicsStep:
            return false;
    }
    return false;
}

namespace {
void resumeDue(std::vector<std::shared_ptr<RoutineEntry>>& entries, int& depth, bool physicsStage,
               const std::function<bool(const RoutineEntry&)>& isDue,
               const std::function<void(const std::shared_ptr<RoutineEntry>&)>& stopFn,
               const std::function<void(const std::shared_ptr<RoutineEntry>&)>& resumeFn) {
    (void)physicsStage;
    ++depth;
    // The size is fixed first, so routines started during the pass are not visited in it; the
    // second test covers a list emptied by stopAll.
    size_t n = entries.size();
    for (size_t i = 0; i < n && i < entries.size(); ++i) {
        auto e = entries[i];
        if (e->state != RoutineState::Suspended) continue;
        if ((e->owned && (!e->owner || e->owner->beingDestroyed())) || e->wait.watchedGone()) {
            stopFn(e);
            continue;
        }
        if (isDue(*e)) resumeFn(e);
    }
    --depth;
}
}  // namespace

void RoutineScheduler::resumeFrame() {
    resumeDue(
        entries, depth, false, [this](const RoutineEntry& e) { return due(e, false); },
        [this](const auto& e) { stop(e); }, [this](const auto& e) { resume(e); });
    if (depth == 0) compact();
}

void RoutineScheduler::resumePhysicsStep() {
    resumeDue(
        entries, depth, true, [this](const RoutineEntry& e) { return due(e, true); },
        [this](const auto& e) { stop(e); }, [this](const auto& e) { resume(e); });
    if (depth == 0) compact();
}

void RoutineScheduler::runDelayedCalls() {
    size_t n = delays.size();
    for (size_t i = 0; i < n && i < delays.size(); ++i) {
        auto d = delays[i];
        if (d->cancelled) continue;
        if (d->owned && (!d->owner || d->owner->beingDestroyed())) {
            d->cancelled = true;
            continue;
        }
        if (time.frameCount() <= d->frame || time.scaledNanos() < d->at) continue;
        // Marked before the call, so the entry is spent even if fn leads back here.
        d->cancelled = true;
        d->fn();
    }
    std::erase_if(delays, [](const auto& d) { return d->cancelled; });
}

void RoutineScheduler::compact() {
    std::erase_if(entries, [](const auto& e) { return e->finished(); });
}

size_t RoutineScheduler::count() const {
    // Finished entries may still await compact, so the size of the list would be too high.
    return static_cast<size_t>(
        std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e->finished(); }));
}

}  // namespace engine
