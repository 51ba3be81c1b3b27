// The particle service on its own: effects by kind, placed and parented as asked, smells recorded
// for the level, one-off effects removed once played and lasting ones left to their owners.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/ParticleManager.h"
#include "engine/Content.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Runs a ParticleManager in a small session world, with templates built in code, and checks what
// it hands back, where the copies sit and how long they live. SetUp fills the service's table and
// steps once; a test then spawns by kind and reads the returned object, its parent and the
// GameManager's list of smells. Lifetimes are measured by stepping the world in frames of 1/60 s.
// The table is given raw pointers to prefabs the fixture owns, so the session has to end before
// they are freed.
constexpr float kFrame = 1.0f / 60;

class ParticleManagerTest : public SessionTest {
protected:
    ParticleManager* particles = nullptr;
    GameManager* gm = nullptr;
    // Held through unique_ptr so that the addresses already given to the table stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<Prefab>> prefabs;

    void SetUp() override {
        startSession(5);
        world->beginConstruction();
        gm = world->createObject("GameManager")->addComponent<GameManager>();
        Object* o = world->createObject("ParticleManager");
        // Standing at height 2 makes the default placement recognisable: 2 here plus the
        // template's own 1 gives the 3 expected below.
        o->transform().setPosition({0, 2, 0});
        particles = o->addComponent<ParticleManager>();
        // A template sits 1 up from its own root; smells loop, the fat puff plays once for 1 s, and
        // the hearts, though a one-off here, are the owner's to remove.
        particles->particleData = {{ParticleType::SmellClouds, effect("SmellClouds", true, 2)},
                                   {ParticleType::PickFat, effect("PickFat", false, 1)},
                                   {ParticleType::Hearts, effect("Hearts", false, 1)},
                                   {ParticleType::PickFit, nullptr}};
        world->endConstruction();
        world->step(kFrame);
    }
    // The session goes first because its service still refers to the prefabs.
    void TearDown() override {
        endSession();
        prefabs.clear();
    }

    // Builds a template of one object with a ParticleSystem on it and keeps it in the fixture; the
    // returned pointer is good until TearDown.
    Prefab* effect(const std::string& name, bool looping, float duration) {
        auto p = std::make_unique<Prefab>();
        p->name = "Particles/" + name;
        p->file = "code";
        Json system = {{"$type", "ParticleSystem"}, {"Looping", looping}, {"Duration", duration}};
        p->tree = std::make_shared<const Json>(
            Json{{"objects",
                  Json::array({Json{
                      {"name", name}, {"position", Json::array({0, 1, 0})}, {"components", Json::array({system})}}})}});
        p->world = world;
        prefabs.push_back(std::move(p));
        return prefabs.back().get();
    }
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest whole frame, so a quotient just under a whole number
        // does not lose one: 2.9 s gives 174 frames and 0.2 s gives 12.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) world->step(kFrame);
    }
};

TEST_F(ParticleManagerTest, EffectsArePlacedAsAskedAndSmellsAreRecorded) {
    // There are two ways to get null: a kind with no row in the table, and a row whose template is
    // null.
    EXPECT_EQ(particles->spawnParticles(ParticleType::ChangeCloth), nullptr) << "no entry";
    EXPECT_EQ(particles->spawnParticles(ParticleType::PickFit), nullptr) << "an entry without a template";

    Object* inherited = particles->spawnParticles(ParticleType::PickFat);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited->parent(), &particles->object());
    EXPECT_TRUE(inherited->activeInHierarchy());
    EXPECT_EQ(inherited->transform().position(), (Vec3{0, 3, 0})) << "a zero position counts as not given";
    EXPECT_TRUE(inherited->getComponent<ParticleSystem>()->isPlaying());
    EXPECT_EQ(particles->m_RootParticle.get(), inherited->getComponent<ParticleSystem>());

    Object* piece = world->createObject("Piece");
    piece->transform().setPosition({5, 0, 7});
    // The position is meant in world space: read as an offset from the piece at {5, 0, 7} it would
    // end at {6, 1.5, 16}.
    Object* smell = particles->spawnParticles(ParticleType::SmellClouds, {1, 1.5f, 9}, {0, 90, 0}, &piece->transform());
    ASSERT_NE(smell, nullptr);
    EXPECT_EQ(smell->parent(), piece);
    EXPECT_EQ(smell->transform().position(), (Vec3{1, 1.5f, 9}));
    EXPECT_NEAR(smell->transform().eulerAngles().y, 90, 1e-3);
    // With no position given the copy stays where the service put it, {0, 3, 0} in the world,
    // although its parent is now the piece.
    Object* kept = particles->spawnParticles(ParticleType::SmellClouds, {}, {}, &piece->transform());
    EXPECT_EQ(kept->transform().position(), (Vec3{0, 3, 0})) << "moving under a parent keeps the world placement";

    // Three effects were spawned by now, but the fat puff is left out; the two smells stand in the
    // order they were spawned.
    ASSERT_EQ(gm->stinksObj.size(), 2u) << "only smells are recorded";
    EXPECT_EQ(gm->stinksObj[0].get(), smell);
    EXPECT_EQ(gm->stinksObj[1].get(), kept);
}

TEST_F(ParticleManagerTest, OneOffEffectsGoTwoSecondsAfterTheirDuration) {
    // A Ref turns false once its object is destroyed, so it can be tested after the removal. The
    // puff is due at 1 + 2 = 3 s, between the checks at 2.9 s and 3.1 s.
    Ref<Object> puff(particles->spawnParticles(ParticleType::PickFat));
    Ref<Object> smell(particles->spawnParticles(ParticleType::SmellClouds));
    // Its template has the same settings as the puff's, no looping and 1 s, so the kind alone is
    // what spares it.
    Ref<Object> hearts(particles->spawnParticles(ParticleType::Hearts));
    run(2.9f);
    EXPECT_TRUE(puff);
    run(0.2f);
    EXPECT_FALSE(puff) << "1 s of play and 2 s more";
    run(30);
    EXPECT_TRUE(smell) << "a looping effect is its owner's to remove";
    EXPECT_TRUE(hearts) << "hearts are their owner's to remove";
}

}  // namespace
