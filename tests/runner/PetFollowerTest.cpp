// The running pet's chase on a tiny code-built level: each physics step its body's velocity aims at a
// spot just behind the one that moves with the bride, in proportion to the distance left, so that with
// 0.02 s steps it closes about 5.2 times its distance a second; it turns towards the spot and its
// animator's "Speed" follows the velocity. A pet whose set-up failed does not chase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/Animator.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PetFollower.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

class PetFollowerTest : public SessionTest {
protected:
    GameManager* gm = nullptr;
    PetFollower* pet = nullptr;
    Rigidbody* body = nullptr;
    Object* spot = nullptr;
    std::unique_ptr<Texture> fur = std::make_unique<Texture>();
    std::unique_ptr<AnimatorController> controller = [] {
        auto c = std::make_unique<AnimatorController>();
        c->name = "Controllers/Pet";
        c->parameters = {{.name = "Speed", .type = AnimatorParameterType::Float}};
        c->layers = {AnimatorLayer{.name = "Base", .states = {{.name = "Trot"}}, .defaultState = "Trot"}};
        return c;
    }();

    // The cat at `start`, the bride's spot at `target`; `petNumber` past the models fails set-up.
    void build(Vec3 start, Vec3 target, int petNumber = 0) {
        startSession(11);
        GameData::Store().setInt("PetNmbr", petNumber);
        world->time().setFixedDeltaTime(kStep);
        world->beginConstruction();
        gm = world->createObject("GameManager")->addComponent<GameManager>();
        Object* bride = world->createObject("Runner");
        bride->transform().setPosition({0, 0, target.z});
        gm->Player = bride->addComponent<PlayerMovement>();
        spot = world->createObject("PetDesiredPos");
        spot->transform().setPosition(target);
        gm->PetDesiredPos = &spot->transform();
        Object* follower = world->createObject("PetsFollow");
        body = follower->addComponent<Rigidbody>();
        body->useGravity = false;
        Object* cat = world->createObject("Cat", follower);
        cat->addComponent<Animator>()->controller = controller.get();
        pet = follower->addComponent<PetFollower>();
        pet->AllPets.emplace_back(cat);
        pet->CatMesh = world->createObject("Body", cat)->addComponent<MeshRenderer>();
        pet->CatTextures.emplace_back(fur.get());
        world->endConstruction();
        // Set-up stands the pet at y 0, 0.9 behind the bride; the chase starts from `start`.
        world->step(kStep);
        follower->transform().setPosition(start);
        follower->transform().setRotation(Quat::identity());
    }
};

TEST_F(PetFollowerTest, ChaseClosesItsDistanceInProportionEachStep) {
    struct Case {
        const char* name;
        Vec3 start, target;
    };
    const Case cases[] = {
        {"straight behind", {0, 0, 0}, {0, 0, 10.2f}},
        {"off to the side", {1, 0, 5}, {-1, 0, 7.2f}},
        {"already there", {0, 0, 3}, {0, 0, 3.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.start, c.target);
        ASSERT_TRUE(PetFollower::Following);
        world->step(kStep);
        Vec3 aim = c.target - Vec3{0, 0, 0.2f};
        Vec3 expected = (aim - c.start) * (54 * 4.8f * kStep);
        EXPECT_NEAR(distance(body->velocity(), expected), 0.0f, 1e-3f) << "about 5.2 times the distance a second";
        EXPECT_NEAR(pet->PetAnim->getFloat("Speed"), expected.length(), 1e-3f);
        if (expected.length() > 0) {
            Vec3 ahead = pet->transform().rotation() * Vec3{0, 0, 1};
            Vec3 wanted = (c.target - c.start).normalized();
            float turned = std::acos(std::clamp(dot(ahead, wanted), -1.0f, 1.0f));
            float before = std::acos(std::clamp(wanted.z, -1.0f, 1.0f));
            EXPECT_LT(turned, before + 1e-4f) << "turns towards the spot";
        }
    }
}

TEST_F(PetFollowerTest, APetWhoseSetUpFailedStandsStill) {
    build({0, 0, 0}, {0, 0, 10.2f}, 5);
    EXPECT_FALSE(PetFollower::Following);
    world->step(kStep);
    EXPECT_EQ(body->velocity(), Vec3{});
}

}  // namespace
