// World placements are kept between reads and worked out again only when a transform or one of its
// parents changes: whatever the order of moves, reparenting and reads, every object must read where
// composing its chain of parents from scratch puts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

namespace {

struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// The composition the engine promises, from the locals alone.
Placement fromScratch(const Transform& t) {
    const Transform* parent = t.parent();
    if (!parent) return {t.localPosition(), t.localRotation(), t.localScale()};
    Placement p = fromScratch(*parent);
    return {p.rotation * scale(p.scale, t.localPosition()) + p.position, (p.rotation * t.localRotation()).normalized(),
            scale(p.scale, t.localScale())};
}

TEST(TransformCache, EveryReadMatchesTheChainOfParentsAfterAnyChange) {
    World world(5);
    Random& rng = world.random();
    std::vector<Object*> objects;
    for (int i = 0; i < 24; ++i) {
        Object* parent = i < 3 ? nullptr : objects[static_cast<size_t>(rng.range(0, i))];
        Object* o = world.createObject("o" + std::to_string(i), parent);
        o->transform().setLocalPosition({rng.range(-3.0f, 3.0f), rng.range(-3.0f, 3.0f), rng.range(-3.0f, 3.0f)});
        objects.push_back(o);
    }
    auto pick = [&] { return objects[static_cast<size_t>(rng.range(0, static_cast<int>(objects.size())))]; };
    auto someVec = [&](float lo, float hi) { return Vec3{rng.range(lo, hi), rng.range(lo, hi), rng.range(lo, hi)}; };

    for (int round = 0; round < 400; ++round) {
        Transform& t = pick()->transform();
        switch (rng.range(0, 9)) {
            case 0:
                t.setLocalPosition(someVec(-3, 3));
                break;
            case 1:
                t.setLocalRotation(Quat::euler(someVec(0, 180)));
                break;
            case 2:
                t.setLocalScale(someVec(0.5f, 2));
                break;
            case 3:
                t.setLocalEulerAngles(someVec(0, 90));
                break;
            case 4:
                t.setPosition(someVec(-5, 5));
                break;
            case 5:
                t.setRotation(Quat::euler(someVec(0, 180)));
                break;
            case 6:
                t.translate(someVec(-1, 1));
                break;
            case 7:
                t.object().setParent(rng.range(0, 4) == 0 ? nullptr : pick(), rng.range(0, 2) == 0);
                break;
            default:
                (void)t.position();
                break;  // a read in between leaves the placement worked out
        }
        for (int k = 0; k < 3; ++k) (void)pick()->transform().rotation();
        for (Object* o : objects) {
            Placement want = fromScratch(o->transform());
            ASSERT_EQ(o->transform().position(), want.position) << o->name << " in round " << round;
            ASSERT_EQ(o->transform().rotation(), want.rotation) << o->name << " in round " << round;
            ASSERT_EQ(o->transform().lossyScale(), want.scale) << o->name << " in round " << round;
        }
    }
}

}  // namespace
