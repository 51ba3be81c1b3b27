// The frame's one walk of the scenes: every matrix is the one the engine's own transform maths
// gives (rotated, non-uniformly scaled parents included), hidden branches are left out, and the
// characters that get a shadow are found with their feet and width.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "window/FrameScene.h"

using namespace engine;
using namespace window;

namespace {

struct SceneFixture : ::testing::Test {
    World world;
    std::unique_ptr<Mesh> boxAsset = std::make_unique<Mesh>();
    Ref<Mesh> box{boxAsset.get()};

    Object* part(const std::string& name, Object* parent, Vec3 position, Vec3 euler, Vec3 scale, bool drawn = true) {
        Object* o = world.createObject(name);
        if (parent) o->setParent(parent, false);
        o->transform().setLocalPosition(position);
        o->transform().setLocalEulerAngles(euler);
        o->transform().setLocalScale(scale);
        if (drawn) o->addComponent<MeshRenderer>()->mesh = box;
        return o;
    }
};

}  // namespace

TEST_F(SceneFixture, MatricesAreTheEnginesPosesComputedOnceFromTheRoots) {
    Object* root = part("Root", nullptr, {1, 2, 3}, {0, 30, 0}, {2, 1, 0.5f});
    Object* arm = part("Arm", root, {0.5f, 1, 0}, {20, 0, 45}, {1, 3, 1});
    Object* hand = part("Hand", arm, {0, 0.4f, 0.2f}, {0, -60, 10}, {0.5f, 0.5f, 2});
    FrameScene scene;
    scene.collect(world);
    for (Object* o : {root, arm, hand}) {
        Mat4 expected = Mat4::model(o->transform()), got = scene.model(o->transform());
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.at(r, c), expected.at(r, c), 1e-4f) << o->name;
    }
    ASSERT_EQ(scene.renderers().size(), 3u);
    EXPECT_EQ(&scene.renderers()[2]->object(), hand) << "hierarchy order";
}

TEST_F(SceneFixture, HiddenBranchesAreLeftOutAndOnlyDrawnAnimatedObjectsAreCharacters) {
    Object* bride = part("Bride", nullptr, {0, 0, 5}, {}, Vec3::one(), false);
    bride->addComponent<Animator>();
    part("Gown", bride, {0, 0.5f, 0}, {}, {0.8f, 1, 0.6f});
    Object* veil = part("Veil", bride, {0, 1.5f, 0}, {}, Vec3::one());
    part("Pin", veil, {0, 0.1f, 0}, {}, Vec3::one());
    veil->setActive(false);
    Object* bar = part("ProgressBar", nullptr, {}, {}, Vec3::one(), false);
    bar->addComponent<Animator>();

    FrameScene scene;
    scene.collect(world);
    EXPECT_EQ(scene.renderers().size(), 1u) << "the hidden veil and its pin are not drawn";
    ASSERT_EQ(scene.characters().size(), 1u) << "the bar's animator moves nothing drawn";
    const FrameScene::Character& c = scene.characters()[0];
    EXPECT_EQ(c.object, bride);
    EXPECT_NEAR(c.feet.y, 0.0f, 1e-5f) << "the bottom of the gown";
    EXPECT_NEAR(c.feet.z, 5.0f, 1e-5f);
    EXPECT_GT(c.radius, 0.4f);
    EXPECT_LT(c.radius, 1.0f);
}

TEST_F(SceneFixture, SceneryCarriedFarBelowACharacterIsNotItsBody) {
    // The runner carries the redress stage out of sight far under the track; the bride's shadow
    // must stay at her feet, and legs hanging a little below a waist-high root still count.
    Object* runner = part("Runner", nullptr, {0, 0, 5}, {}, Vec3::one(), false);
    runner->addComponent<Animator>();
    part("Gown", runner, {0, 0.5f, 0}, {}, {0.8f, 1, 0.6f});
    part("Dais", runner, {0, -80, 0}, {}, {10, 0.5f, 10});
    Object* guest = part("Guest", nullptr, {3, 1, 0}, {}, Vec3::one(), false);
    guest->addComponent<Animator>();
    part("Legs", guest, {0, -0.5f, 0}, {}, {0.4f, 1, 0.4f});

    FrameScene scene;
    scene.collect(world);
    ASSERT_EQ(scene.characters().size(), 2u);
    for (const FrameScene::Character& c : scene.characters()) {
        EXPECT_NEAR(c.feet.y, 0.0f, 1e-5f) << c.object->name;
        EXPECT_LT(c.radius, 1.0f) << c.object->name << ": the stage's width is not hers";
    }
}
