// Callback lists. Every event the engine or the game raises to listeners (button clicks, scene
// loads, log lines, ad-network news, platform changes) is a Signal, so every listener has the
// same lifetime rules:
//
//   button.onClick.connect(this, [this] { Accept(); });   // ends when `this` is destroyed
//   ScopedConnection c = log.onLine.connect([&](const LogLine& l) { ... });  // ends with `c`
//
// A listener connected with an owner (a component or an object) is never called once the owner is
// gone, so it may capture the owner's `this` freely. Listeners run in the order they were
// connected; one connected while the signal runs is first called in the next run, and one
// disconnected while it runs (or whose owner died meanwhile) is not called again, not even in that
// run. A listener may destroy the signal's own holder: the run goes on with what it had.
//
// One-shot callbacks handed to an API (a delayed call, a rewarded ad, a remote fetch) are bound
// to their owner the same way with whileAlive(owner, fn).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Handle.h"

namespace engine {

namespace detail {
struct SignalLink {
    int id = 0;
    bool connected = true;
    bool owned = false;
    std::shared_ptr<Lifetime> owner;
    bool live() const { return connected && (!owned || (owner && owner->alive)); }
};
// Unique over the process, so the id-based forms can tell the listeners of several signals apart.
int nextSignalId();
}  // namespace detail

// A listener's place in a signal. Copies refer to the same listener; a default-made one refers to
// none. Dropping it leaves the listener connected (see ScopedConnection for the other way).
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<detail::SignalLink> l) : link(std::move(l)) {}
    void disconnect() {
        if (auto l = link.lock()) l->connected = false;
    }
    // Still connected, and its owner (if it has one) still exists.
    bool connected() const {
        auto l = link.lock();
        return l && l->live();
    }
    // 0 for a default-made connection.
    int id() const {
        auto l = link.lock();
        return l ? l->id : 0;
    }

private:
    std::weak_ptr<detail::SignalLink> link;
};

// Disconnects when it goes away: for listeners that are not owned by a scene object (a transcript
// collector, a play session) and capture something that ends with them.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : conn(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : conn(std::exchange(o.conn, Connection())) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            conn.disconnect();
            conn = std::exchange(o.conn, Connection());
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { conn.disconnect(); }

    void disconnect() { conn.disconnect(); }
    bool connected() const { return conn.connected(); }
    const Connection& connection() const { return conn; }

private:
    Connection conn;
};

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Listener fn) { return add(std::move(fn), nullptr, false); }
    // Ends when `owner` is destroyed; a null owner makes a connection that is over at once.
    Connection connect(const Trackable* owner, Listener fn) { return add(std::move(fn), owner, true); }

    // The id form, for code that keeps a number rather than a Connection.
    int addListener(Listener fn) { return connect(std::move(fn)).id(); }
    void removeListener(int id) { disconnect(id); }
    void disconnect(int id) {
        for (auto& s : state->slots)
            if (s.link->id == id) s.link->connected = false;
        prune();
    }
    void removeAllListeners() { disconnectAll(); }
    void disconnectAll() {
        for (auto& s : state->slots) s.link->connected = false;
        prune();
    }
    int listenerCount() const {
        int n = 0;
        for (auto& s : state->slots) n += s.link->live() ? 1 : 0;
        return n;
    }
    bool empty() const { return listenerCount() == 0; }

    void emit(Args... args) const {
        // The state is held for the whole run: a listener may destroy the signal's holder.
        std::shared_ptr<State> held = state;
        auto snapshot = held->slots;
        ++held->emitting;
        for (auto& s : snapshot)
            if (s.link->live()) (*s.fn)(args...);
        --held->emitting;
        prune(*held);
    }
    void invoke(Args... args) const { emit(args...); }
    void operator()(Args... args) const { emit(args...); }

private:
    struct Slot {
        std::shared_ptr<detail::SignalLink> link;
        std::shared_ptr<Listener> fn;
    };
    struct State {
        std::vector<Slot> slots;
        int emitting = 0;
    };

    Connection add(Listener fn, const Trackable* owner, bool owned) {
        prune();
        auto link = std::make_shared<detail::SignalLink>();
        link->id = detail::nextSignalId();
        link->owned = owned;
        if (owner) link->owner = owner->lifetime();
        if (!fn || (owned && !owner)) link->connected = false;
        state->slots.push_back({link, std::make_shared<Listener>(std::move(fn))});
        return Connection(link);
    }
    void prune() const { prune(*state); }
    static void prune(State& s) {
        if (s.emitting == 0) std::erase_if(s.slots, [](const Slot& slot) { return !slot.link->live(); });
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

// Wraps a one-shot callback so that it does nothing once `owner` is gone.
template <class Fn>
auto whileAlive(const Trackable* owner, Fn fn) {
    return [life = owner ? owner->lifetime() : std::shared_ptr<Lifetime>(), fn = std::move(fn)](auto&&... args) {
        if (life && life->alive) fn(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace engine
