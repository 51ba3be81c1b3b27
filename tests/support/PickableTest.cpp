/*
 * Sets up a world holding the bride, the game manager and what a pickup needs, then lets a test
 * place items and push her through them. begin starts the session and builds the scene; addItem
 * adds to that scene, and runInto moves her by physics steps so that the item's trigger is met as
 * in play. Objects are created between beginConstruction and endConstruction, so each group is
 * complete before the world goes on. Prefabs and materials belong to the fixture, and the scene
 * only points to them.
 */
#include "tests/support/PickableTest.h"

#include "appearance/UpdateDress.h"
#include "device/ParticleManager.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/ExtraPath.h"
#include "runner/PlayerMovement.h"

using namespace engine;

void PickableTest::begin(uint64_t seed) {
    startSession(seed);
    build();
}

// The session goes first because its objects still point to these prefabs and materials.
void PickableTest::end() {
    endSession();
    prefabs.clear();
    materials.clear();
}

// The smallest tree that can be built: one object named `rootName`, by which a test can recognise
// what was spawned.
Prefab* PickableTest::prefab(const std::string& rootName) {
    auto p = std::make_unique<Prefab>();
    p->name = "Test/" + rootName;
    p->file = "code";
    p->tree = std::make_shared<const Json>(Json{{"objects", Json::array({Json{{"name", rootName}}})}});
    p->world = world;
    prefabs.push_back(std::move(p));
    return prefabs.back().get();
}

// Makes a new material on each call, even for a name used before.
Material* PickableTest::material(const std::string& name) {
    materials.push_back(std::make_unique<Material>());
    materials.back()->name = name;
    return materials.back().get();
}

void PickableTest::build() {
    world->beginConstruction();
    gm = world->createObject("GameManager")->addComponent<GameManager>();
    Object* r = world->createObject("Runner");
    r->setTag("Player");
    r->transform().setPosition({0, 0, -10});
    runner = r->addComponent<PlayerMovement>();
    dress = r->addComponent<UpdateDress>();
    // Pieces without scene objects: the outfit only remembers what each touch chose.
    dress->Dress.resize(8);
    dress->Hairs.resize(3);
    dress->shoes.resize(4);
    dress->Bouquet.resize(5);
    dress->Chinese_Crown.resize(3);
    body = r->addComponent<Rigidbody>();
    // The scene has no ground to hold her up.
    body->useGravity = false;
    r->addComponent<CapsuleCollider>();
    gm->Player = runner;
    auto* particles = world->createObject("Particles")->addComponent<ParticleManager>();
    // Each effect's prefab is named after its type, so the types can be told apart by object name.
    for (ParticleType t :
         {ParticleType::ThumbUp, ParticleType::ThumbDown, ParticleType::SmellClouds, ParticleType::PickGem})
        particles->particleData.push_back({t, prefab(enumName(t))});
    Object* bar = world->createObject("DiamondBar");
    bar->transform().setPosition(kBarPosition);
    gm->diamondBar = bar;
    world->endConstruction();
}

Object* PickableTest::addItem(const ItemPlan& plan) {
    world->beginConstruction();
    Object* holder = world->createObject("Holder");
    holder->transform().setPosition(plan.position);
    // Created before the item so that it is the holder's first child.
    Object* reward = world->createObject("Reward", holder);
    reward->setActive(false);
    Object* item = world->createObject("Item", holder);
    // The holder carries the position and the item only the rotation.
    item->transform().setLocalEulerAngles(plan.euler);
    auto* p = item->addComponent<Pickable>();
    p->PickType = plan.type;
    p->Score = plan.score;
    p->index = plan.index;
    p->ShowParticles = plan.showParticles;
    // The casts give both branches one type, which the conditional operator needs.
    Collider* c = plan.sphere ? static_cast<Collider*>(item->addComponent<SphereCollider>())
                              : static_cast<Collider*>(item->addComponent<BoxCollider>());
    c->isTrigger = true;
    item->addComponent<MeshRenderer>()->setSharedMaterial(material("Initial"));
    world->createObject("Icon", item)->addComponent<ExtraPath>();
    world->endConstruction();
    return item;
}

// Six steps of 1/60 s at 10 m/s carry her 1 m: for an item at z 5, from 3.5 to 4.5 if nothing
// changes her speed.
void PickableTest::runInto(Object* item) {
    Vec3 p = item->transform().position();
    runner->transform().setPosition({p.x, 0, p.z - 1.5f});
    body->setVelocity({0, 0, 10});
    for (int i = 0; i < 6; ++i) world->step(kFrame);
}

void PickableTest::steps(float seconds) {
    // Adding 0.5 rounds to the nearest step, so a quotient just under 30 still gives 30.
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) world->step(kFrame);
}

// A multiset keeps repeated names, so two equal effects count as two; only direct children are
// listed.
std::multiset<std::string> PickableTest::childNames(const Object* o) {
    std::multiset<std::string> out;
    for (auto& c : o->children()) out.insert(c->name);
    return out;
}
