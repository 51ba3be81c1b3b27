// Colliders that turn in place (spinning items) are filed under a box that holds them in every
// rotation, and their true bounds are worked out only when a body comes near. Whatever turns them
// (their own rotation, a parent's, a turn and a move in one frame), each step must report exactly
// the contacts that testing every pair's shapes finds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {

using Pairs = std::set<std::pair<std::string, std::string>>;

// Notes every pair an entry or stay reports.
class ContactNotes : public Component {
public:
    Pairs* seen = nullptr;
    void onTriggerEnter(Collider& other) override { note(other); }
    void onTriggerStay(Collider& other) override { note(other); }

private:
    void note(Collider& other) { seen->insert(std::minmax(object().name, other.object().name)); }
};

struct Track {
    World world{31};
    Pairs seen;
    std::vector<Collider*> colliders;
    std::vector<Object*> items;  // what the scenario turns: the collider's object or its parent
    Rigidbody* body = nullptr;

    Collider* shape(Object* o, int kind, const Vec3& center) {
        Collider* c = nullptr;
        if (kind == 0) {
            auto* box = o->addComponent<BoxCollider>();
            box->size = {1.8f, 0.6f, 0.3f};  // long across the track, so a turn sweeps far
            c = box;
        } else if (kind == 1) {
            auto* capsule = o->addComponent<CapsuleCollider>();
            capsule->radius = 0.2f;
            capsule->height = 1.6f;
            capsule->direction = 0;
            c = capsule;
        } else {
            c = o->addComponent<SphereCollider>();
            static_cast<SphereCollider*>(c)->radius = 0.3f;
        }
        c->center = center;
        c->isTrigger = true;
        o->addComponent<ContactNotes>()->seen = &seen;
        colliders.push_back(c);
        return c;
    }

    // Items along 40 units of track; with `parented`, each collider hangs off-centre below the
    // object that turns.
    Track(bool parented, const Vec3& center) {
        for (int i = 0; i < 24; ++i) {
            Object* item = world.createObject("item" + std::to_string(i));
            item->transform().setPosition({world.random().range(-1.5f, 1.5f), 0, 2.0f + 1.6f * static_cast<float>(i)});
            Object* holder = item;
            if (parented) {
                holder = world.createObject("part" + std::to_string(i), item);
                holder->transform().setLocalPosition({1.1f, 0, 0});
            }
            shape(holder, i % 3, center);
            items.push_back(item);
        }
        Object* runner = world.createObject("Runner");
        body = runner->addComponent<Rigidbody>();
        body->useGravity = false;
        shape(runner, 1, {})->isTrigger = false;
    }

    Pairs overlapping() const {
        Pairs out;
        for (size_t i = 0; i < colliders.size(); ++i)
            for (size_t j = i + 1; j < colliders.size(); ++j) {
                Collider* a = colliders[i];
                Collider* b = colliders[j];
                if (!a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
                if (a->attachedRigidbody() == b->attachedRigidbody()) continue;
                if (a->overlaps(*b)) out.insert(std::minmax(a->object().name, b->object().name));
            }
        return out;
    }
};

TEST(PhysicsTurning, TurningCollidersTouchExactlyWhenTheirShapesDo) {
    Quat turn = Quat::euler({0, 9, 0});
    auto spin = [turn](Object& o) { o.transform().setLocalRotation(o.transform().localRotation() * turn); };
    struct Case {
        const char* name;
        bool parented;
        Vec3 center;
        std::function<void(Object&, int frame, Random&)> everyFrame;
    };
    const std::vector<Case> cases = {
        {"spinning about their own position", false, {}, [&](Object& o, int, Random&) { spin(o); }},
        {"spinning about a point off their centre", false, {0.9f, 0, 0.4f}, [&](Object& o, int, Random&) { spin(o); }},
        {"carried round by a spinning parent", true, {}, [&](Object& o, int, Random&) { spin(o); }},
        {"turned through world rotation and euler angles",
         false,
         {0.5f, 0, 0},
         [](Object& o, int frame, Random&) {
             if (frame % 2 == 0)
                 o.transform().setRotation(Quat::euler({0, 13.0f * static_cast<float>(frame), 0}));
             else
                 o.transform().setLocalEulerAngles({0, 0, 11.0f * static_cast<float>(frame)});
         }},
        {"turned, then moved in the same frame",
         false,
         {0.3f, 0, 0},
         [&](Object& o, int frame, Random& r) {
             spin(o);
             if (frame % 7 == 0) o.transform().setPosition({r.range(-1.5f, 1.5f), 0, r.range(2.0f, 40.0f)});
         }},
        {"moved, then turned in the same frame",
         true,
         {},
         [&](Object& o, int frame, Random& r) {
             if (frame % 7 == 0) o.transform().setPosition({r.range(-1.5f, 1.5f), 0, r.range(2.0f, 40.0f)});
             spin(o);
         }},
        {"spinning, scaled now and then",
         false,
         {0.4f, 0, 0},
         [&](Object& o, int frame, Random& r) {
             spin(o);
             if (frame % 9 == 0) o.transform().setLocalScale(Vec3::one() * r.range(0.5f, 2.0f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track track(c.parented, c.center);
        for (int frame = 1; frame <= 110; ++frame) {
            for (Object* item : track.items) c.everyFrame(*item, frame, track.world.random());
            // Weaving across the lanes, so that items are met edge on and head on.
            track.body->setVelocity({2.5f * std::sin(0.15f * static_cast<float>(frame)), 0, 20});
            track.seen.clear();
            track.world.step(0.02f);
            ASSERT_EQ(track.seen, track.overlapping()) << "frame " << frame;
        }
    }
}

}  // namespace
