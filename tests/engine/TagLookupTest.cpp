// The world keeps its objects by tag and remembers the main camera; both must answer what walking
// every object would, whatever happens to tags, visibility, order and lifetimes in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Hidden objects and those already marked for destruction are left out even while they still
// exist. The order of allObjects() is kept and matters: the results are compared element by
// element, and the first one is what findWithTag must return.
std::vector<Object*> walk(const World& world, const std::string& tag) {
    std::vector<Object*> out;
    for (Object* o : world.allObjects())
        if (o->compareTag(tag) && o->activeInHierarchy() && !o->isDestroyed()) out.push_back(o);
    return out;
}

// Order decides twice, by the object's place in the walk and then by the camera's place among its
// components. An object whose cameras are all off does not end the search.
Camera* walkForMain(const World& world) {
    for (Object* o : walk(world, "MainCamera"))
        for (Camera* c : o->getComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

TEST(TagLookups, FindWhatWalkingEveryObjectFinds) {
    World world;
    Object* a = world.createObject("A");
    Object* b = world.createObject("B");
    Object* a1 = world.createObject("A1", a);
    Object* b1 = world.createObject("B1", b);
    Object* b2 = world.createObject("B2", b);
    // b2, a1, b is neither the order of creation nor parents before children, so a lookup that
    // answered in the order of tagging would differ from the walk.
    for (Object* o : {b2, a1, b}) o->setTag("Player");
    b1->setTag("Enemy");

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Each step changes the world the one before it left, so their order is part of the test: a1
    // is still there but marked in one step, and gone in the next.
    const std::vector<Step> steps = {
        {"as built", [] {}},
        {"retagged", [&] { b2->setTag("Enemy"); }},
        {"tagged back", [&] { b2->setTag("Player"); }},
        {"parent hidden", [&] { a->setActive(false); }},
        {"parent shown", [&] { a->setActive(true); }},
        {"moved first", [&] { b->transform().setSiblingIndex(0); }},
        {"reparented", [&] { b2->setParent(a); }},
        {"kept across loads", [&] { world.dontDestroyOnLoad(b); }},
        {"marked for destruction", [&] { world.destroy(a1); }},
        {"destroyed", [&] { world.step(0.02f); }},
        {"untagged", [&] { b->setTag(Object::kUntagged); }},
        {"destroyed at once", [&] { world.destroyImmediate(b); }},
    };
    for (const Step& s : steps) {
        s.change();
        SCOPED_TRACE(s.what);
        for (const char* tag : {"Player", "Enemy", "Untagged", "Nobody"}) {
            EXPECT_EQ(world.findAllWithTag(tag), walk(world, tag)) << tag;
            auto all = walk(world, tag);
            EXPECT_EQ(world.findWithTag(tag), all.empty() ? nullptr : all.front()) << tag;
        }
    }
}

TEST(TagLookups, ARefMadeAfterADestroyReadsNull) {
    World world;
    Object* o = world.createObject("Gone");
    auto* c = o->addComponent<Camera>();
    world.destroyImmediate(o);  // its memory stays until the next stage boundary
    // Both pointers are stale here and can be looked at only while the memory stays, so the world
    // must not run on before these checks.
    EXPECT_FALSE(Ref<Object>(o));
    EXPECT_FALSE(Ref<Camera>(c));
}

TEST(MainCamera, FollowsEnablingTagsOrderAndDestruction) {
    World world;
    Object* first = world.createObject("First");
    Object* second = world.createObject("Second");
    Object* other = world.createObject("Other");
    Camera* firstCam = first->addComponent<Camera>();
    second->addComponent<Camera>();
    Camera* otherCam = other->addComponent<Camera>();
    first->setTag("MainCamera");
    second->setTag("MainCamera");

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"as built", [] {}},
        {"first disabled", [&] { firstCam->setEnabled(false); }},
        {"first enabled", [&] { firstCam->setEnabled(true); }},
        {"first hidden", [&] { first->setActive(false); }},
        {"first shown", [&] { first->setActive(true); }},
        {"first untagged", [&] { first->setTag(Object::kUntagged); }},
        {"other tagged and moved first",
         [&] {
             // With first untagged, only second and other can win. Other was created last, so
             // without the move to the front second would still be the answer and the new order
             // would go unnoticed.
             other->setTag("MainCamera");
             other->transform().setSiblingIndex(0);
         }},
        {"a camera added before the rest",
         [&] {
             Object* lens = world.createObject("Lens", other);
             // Lens is tagged and shown but its camera is off, so the search has to pass over it.
             lens->addComponent<Camera>()->setEnabled(false);
             lens->setTag("MainCamera");
         }},
        {"other's camera marked for destruction", [&] { world.destroy(otherCam); }},
        {"other destroyed", [&] { world.destroy(other); }},
        {"frame ran", [&] { world.step(0.02f); }},
        {"second's camera gone at once", [&] { world.destroyImmediate(second); }},
    };
    for (const Step& s : steps) {
        s.change();
        SCOPED_TRACE(s.what);
        EXPECT_EQ(Camera::main(world), walkForMain(world));
        // The first call has to notice that the remembered camera is out of date; the second shows
        // that what was remembered in its place is right too.
        EXPECT_EQ(Camera::main(world), walkForMain(world)) << "asked again";
    }
}

}  // namespace
