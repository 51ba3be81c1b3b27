// The system's filing of colliders: the resting ones sorted along z and kept between steps, the
// bodies' colliders taken out of those lists every step, and the step itself.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/PhysicsDetail.h"

namespace engine {

namespace {

// Resting colliders longer than this along z go to the list every body checks, so that one long
// zone does not make every look-up start far back.
constexpr float kLongCollider = 4.0f;
// Recent arrivals are merged into the bulk once they are more than this (or more than its square
// root); removals leave holes that are closed once they are this many and half of the list.
constexpr size_t kRecentLimit = 64;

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
    reach = reach * (1.0f + 1e-5f) + detail::kTouch;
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
    if (!detail::finite(box) || box.max.z - box.min.z > kLongCollider) return false;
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
    while (at > 0 && detail::byStart(box, items[at - 1].box)) {
        std::swap(items[at], items[at - 1]);
        moved(at--);
    }
    while (at + 1 < items.size() && detail::byStart(items[at + 1].box, box)) {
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
        if (!detail::finite(box)) {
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
            return a.box.min.z != b.box.min.z ? detail::byStart(a.box, b.box) : a.collider->serial < b.collider->serial;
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
        if (b == sortedNew.end() || (a != list.items.end() && !detail::byStart(b->box, a->box)))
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

}  // namespace engine
