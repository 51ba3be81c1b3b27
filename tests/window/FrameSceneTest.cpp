// The frame's one walk of the scenes: every matrix is the one the engine's own transform maths
// gives (rotated, non-uniformly scaled parents included), hidden branches are left out, and the
// characters that get a shadow are found with their feet, their width and the ground under them.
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

// The shadow lies on the ground under the feet, so a character whose soles are level with the
// carpet (or set into it) does not lose its shadow inside the carpet's top.
TEST(FrameSceneGround, TheShadowLiesOnTheWideSurfaceUnderTheFeet) {
    struct Box {
        Vec3 centre, size;
    };
    const Box carpet{{0, 0, 0}, {3, 0.04f, 20}};
    struct Case {
        const char* what;
        float feet;
        std::vector<Box> scenery;
        bool train;  // her own wide train lies flat round her feet
        float ground;
    };
    const Case cases[] = {
        {"standing on the carpet, whose top is above her soles", 0, {carpet}, false, 0.02f},
        {"her own train is not her ground", 0, {carpet}, true, 0.02f},
        {"over nothing: at her feet", 0.4f, {}, false, 0.4f},
        {"in a jump: on the carpet below", 1.2f, {carpet}, false, 0.02f},
        {"on a step over the carpet", 0.5f, {carpet, {{0, 0.25f, 0}, {3, 0.5f, 1}}}, false, 0.5f},
        {"a shoe at her feet is no ground", 0, {carpet, {{0, 0.1f, 0}, {0.2f, 0.2f, 0.3f}}}, false, 0.02f},
        {"a beam over her head is no ground", 0, {carpet, {{0, 3, 0}, {6, 0.3f, 2}}}, false, 0.02f},
        {"a floor far below is not under her", 0, {{{0, -5, 0}, {10, 0.2f, 10}}}, false, 0},
        {"the carpet beside her is not under her", 0, {{{4, 0, 0}, {3, 0.04f, 20}}}, false, 0},
    };
    Mesh boxMesh;
    Ref<Mesh> box{&boxMesh};
    for (const Case& c : cases) {
        World world;
        auto place = [&](const std::string& name, Object* parent, Vec3 at, Vec3 size) {
            Object* o = world.createObject(name);
            if (parent) o->setParent(parent, false);
            o->transform().setLocalPosition(at);
            o->transform().setLocalScale(size);
            o->addComponent<MeshRenderer>()->mesh = box;
            return o;
        };
        for (const Box& b : c.scenery) place("Scenery", nullptr, b.centre, b.size);
        Object* bride = world.createObject("Bride");
        bride->transform().setLocalPosition({0, c.feet, 0});
        bride->addComponent<Animator>();
        place("Gown", bride, {0, 0.5f, 0}, {0.8f, 1, 0.6f});
        if (c.train) place("Train", bride, {0, 0.05f, 0}, {1.6f, 0.1f, 1.6f});

        FrameScene scene;
        scene.collect(world);
        ASSERT_EQ(scene.characters().size(), 1u) << c.what;
        EXPECT_NEAR(scene.characters()[0].feet.y, c.feet, 1e-5f) << c.what;
        EXPECT_NEAR(scene.characters()[0].ground, c.ground, 1e-5f) << c.what;
    }
}
