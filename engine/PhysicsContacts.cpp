// Trigger contacts: the pairs a step finds overlapping, merged with the last step's contacts into
// entry, stay and exit events, and those events delivered to the components of both objects.
#include <algorithm>
#include <memory>
#include <utility>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/PhysicsDetail.h"

namespace engine {

struct PhysicsSystem::Contact {
    Ref<Collider> side[2];
    uint64_t serial[2] = {0, 0};
    bool told[2] = {false, false};  // that side has had its entry
    bool gone = false;              // ended by a destruction; pending events for it are dropped
};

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

// Only pairs with at least one body can touch, so resting colliders are never tested against
// each other. Each body's collider looks up the resting ones whose z range meets its own, and
// sweeps along z among the other bodies' colliders.
void PhysicsSystem::findPairs() {
    pairs.clear();
    movingEntries.clear();
    for (Collider* c : moving) {
        if (!c->isActiveAndEnabled()) continue;
        Bounds box = c->boundsAt(worldPose(c->transform()));
        if (detail::finite(box)) movingEntries.push_back({c, box});
    }
    std::sort(movingEntries.begin(), movingEntries.end(), [](const Entry& a, const Entry& b) {
        return a.box.min.z != b.box.min.z ? detail::byStart(a.box, b.box) : a.collider->serial < b.collider->serial;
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
        if (!detail::finite(exact.box) || exact.box.min.z > moving.box.max.z || exact.box.max.z < moving.box.min.z)
            return;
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
    Rigidbody* body = self.attachedRigidbody();
    Object* bodyObject = body && &body->object() != &self.object() ? &body->object() : nullptr;
    // A contact lasts many steps and few components listen to it lasting: when none on either
    // object does, there is nobody to tell.
    if (kind == EventKind::Stay) {
        auto hears = [](const Object& o) {
            for (auto& c : o.allComponents())
                if (c.get() != &o.transform() && c->mayHearTriggerStay()) return true;
            return false;
        };
        if (!hears(self.object()) && !(bodyObject && hears(*bodyObject))) return;
    }
    Ref<Collider> selfRef(&self), otherRef(&other);
    std::vector<Ref<Component>> receivers;
    auto collect = [&receivers](Object& o) {
        for (auto& c : o.allComponents())
            if (c.get() != &o.transform()) receivers.emplace_back(c.get());
    };
    collect(self.object());
    if (bodyObject) collect(*bodyObject);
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

}  // namespace engine
