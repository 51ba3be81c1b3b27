// Cameras: projection between the world and the screen, the main camera, look rotations and the
// brain that places the main camera from the virtual ones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "tests/support/EngineChecks.h"

using namespace engine;
using namespace test_support;

// ---- camera projection ----

class CameraProjectionTest : public ::testing::Test {
protected:
    // The camera stays at its default pose, at the origin looking along +Z, so a test can write
    // world points directly as offsets from the camera.
    void SetUp() override {
        Object* o = world.createObject("Main Camera");
        o->setTag("MainCamera");
        camera = o->addComponent<Camera>();
    }
    World world;
    Camera* camera = nullptr;
    const Vec2 screen{1080, 1920};
};

// Half the view height at depth 10 is tan(30°) * 10, about 5.77, so the test relies on a default
// vertical field of view of 60 degrees. The half width follows from the aspect, 5.77 * 0.5625,
// about 3.25. Screen y grows upwards, and z in the result is the depth in world units.
TEST_F(CameraProjectionTest, KnownPointsOnAStraightCamera) {
    float halfHeight = std::tan(30.0f * kDeg2Rad) * 10.0f;
    float halfWidth = halfHeight * 1080.0f / 1920.0f;
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, 0, 10}, screen), {540, 960, 10}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, halfHeight, 10}, screen), {540, 1920, 10}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({-halfWidth, -halfHeight, 10}, screen), {0, 0, 10}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({halfWidth, 0, 10}, screen), {1080, 960, 10}));
    // Here orthographicSize is half the view height: 5 units up reach the top edge at 1920. Depth
    // no longer scales anything, so the corner at depth 30 still lands on the edge.
    camera->orthographic = true;
    camera->orthographicSize = 5;
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, 5, 3}, screen), {540, 1920, 3}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({5 * 0.5625f, -5, 30}, screen), {1080, 0, 30}));
}

// The moved and turned pose brings all three axes into the conversion, which a straight camera
// would not. The points must lie in front of the camera.
TEST_F(CameraProjectionTest, ScreenAndWorldRoundTrip) {
    camera->transform().setPosition({1, 6, -8});
    camera->transform().setEulerAngles({25, -15, 5});
    const Vec3 points[] = {{0, 0, 0}, {3, 1, 20}, {-2, 5, 4}, {10, -3, 60}};
    for (bool ortho : {false, true}) {
        camera->orthographic = ortho;
        for (const Vec3& p : points) {
            SCOPED_TRACE(std::string(ortho ? "orthographic " : "perspective ") + std::to_string(p.x) + "," +
                         std::to_string(p.y) + "," + std::to_string(p.z));
            Vec3 s = camera->worldToScreenPoint(p, screen);
            EXPECT_GT(s.z, 0) << "in front of the camera";
            EXPECT_TRUE(near(camera->screenToWorldPoint(s, screen), p, 2e-3f));
        }
    }
    // The middle pixel lies on the forward axis, so its depth of 7 is a distance from the camera's
    // own position, not from a near plane. The loop leaves the camera orthographic here.
    Vec3 centre = camera->screenToWorldPoint({540, 960, 7}, screen);
    EXPECT_TRUE(near(centre, camera->transform().position() + camera->transform().forward() * 7));
}

// Without an explicit size the projection uses pixelSize(), which is the screen until a target
// texture is set and the texture's size from then on.
TEST_F(CameraProjectionTest, DefaultSizeIsTheScreenOrTheTarget) {
    world.system<RenderSystem>().screen().setResolution(1000, 500);
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, 0, 10}), {500, 250, 10}));
    RenderTexture target;
    target.width = 200;
    target.height = 100;
    camera->targetTexture = &target;
    EXPECT_EQ(camera->pixelSize(), (Vec2{200, 100}));
    EXPECT_TRUE(near(camera->worldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10}));
    // A zero screen size has no aspect, so the call returns a zero vector and logs a warning
    // instead of dividing by zero.
    Vec3 bad = camera->worldToScreenPoint({0, 0, 10}, {0, 0});
    EXPECT_EQ(bad, Vec3{});
    EXPECT_TRUE(logged(world, LogLevel::Warning, "screen size"));
    // A point at depth 0 would make the perspective divide a division by zero; the result only has
    // to stay finite.
    Vec3 inPlane = camera->worldToScreenPoint({1, 1, 0}, screen);
    EXPECT_TRUE(std::isfinite(inPlane.x) && std::isfinite(inPlane.y));
}

TEST_F(CameraProjectionTest, MainIsTheFirstEnabledTaggedCamera) {
    Object* decoy = world.createObject("Decoy");
    decoy->addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), camera);
    camera->setEnabled(false);
    EXPECT_EQ(Camera::main(world), nullptr) << "an untagged camera is never main";
    Object* second = world.createObject("Second");
    second->setTag("MainCamera");
    Camera* backup = second->addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), backup);
    // The first camera becomes main again after the backup was enabled, so the order of enabling
    // does not count here, unlike ties between virtual cameras.
    camera->setEnabled(true);
    EXPECT_EQ(Camera::main(world), camera);
    camera->object().setActive(false);
    EXPECT_EQ(Camera::main(world), backup);
}

// The list includes straight up and straight down, where the direction is parallel to the world's
// up axis and a plain cross product of the two would be zero.
TEST(CameraLookTest, LookRotationTurnsForwardOntoTheDirection) {
    const Vec3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {3, -2, 5}, {0, 1, 0}, {0, -4, 0}, {-1, 1, -1}};
    for (const Vec3& d : directions) {
        SCOPED_TRACE(std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.z));
        Quat q = lookRotation(d);
        EXPECT_TRUE(near(q * Vec3::forward(), d.normalized()));
        EXPECT_NEAR(dot(q * Vec3::right(), Vec3::up()), 0.0f, 1e-4f) << "no roll";
        // Near the vertical the camera's up vector is almost level, so its dot product with world
        // up says nothing about being upright. Those directions are compared with an exact up
        // vector instead.
        if (std::fabs(d.normalized().y) < 0.99f) {
            EXPECT_GT(dot(q * Vec3::up(), Vec3::up()), 0.0f) << "upright";
        } else {
            // Pitching up from a level view along +Z tips the top of the camera back to -Z;
            // pitching down tips it forward to +Z.
            Vec3 top = d.y > 0 ? -Vec3::forward() : Vec3::forward();
            EXPECT_TRUE(near(q * Vec3::up(), top)) << "a pitch from level, not a roll";
        }
    }
}

// ---- virtual cameras ----

class CameraBrainTest : public ::testing::Test {
protected:
    // The runner camera is created before the ending camera and so is enabled first, which the tie
    // test depends on. Only the runner has targets; the ending camera is defined by its own
    // transform.
    void SetUp() override {
        Object* cam = world.createObject("Main Camera");
        cam->setTag("MainCamera");
        camera = cam->addComponent<Camera>();
        bride = &world.createObject("Bride")->transform();
        runner = addVirtual("Runner Cam", 10);
        runner->follow = bride;
        runner->lookAt = bride;
        runner->followOffset = {0, 3, -6};
        runner->lens.fieldOfView = 50;
        ending = addVirtual("Ending Cam", 5);
        ending->transform().setPosition({4, 2, 30});
        ending->transform().setEulerAngles({0, 180, 0});
    }
    VirtualCamera* addVirtual(const std::string& name, int priority) {
        auto* v = world.createObject(name)->addComponent<VirtualCamera>();
        v->priority = priority;
        return v;
    }
    Vec3 cameraPosition() const { return camera->transform().position(); }
    World world;
    Camera* camera = nullptr;
    Transform* bride = nullptr;
    VirtualCamera* runner = nullptr;
    VirtualCamera* ending = nullptr;
};

// The expected position is the target plus followOffset: (1, 0, 20) + (0, 3, -6) = (1, 3, 14).
// Looking back at the target from there gives the direction (0, -3, 6).
TEST_F(CameraBrainTest, PlacesTheMainCameraBehindTheTargetLookingAtIt) {
    bride->setPosition({1, 0, 20});
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), {1, 3, 14}));
    EXPECT_TRUE(near(camera->transform().forward(), Vec3{0, -3, 6}.normalized()));
    EXPECT_EQ(camera->fieldOfView, 50.0f);
    EXPECT_EQ(world.system<CameraBrain>().lastLive(), runner);
}

TEST_F(CameraBrainTest, OffsetShiftsAlongTheCameraWithoutTurningIt) {
    world.step(0.02f);
    Vec3 unshifted = cameraPosition();
    Vec3 forward = camera->transform().forward();
    Vec3 up = camera->transform().up();
    runner->offset = {0, 1, 0};
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), unshifted)) << "the offset does nothing until enabled";
    runner->offsetEnabled = true;
    world.step(0.02f);
    // The shift runs along the camera's own up axis and comes after aiming. Applied before aiming,
    // it would make the camera turn back to the target and change forward.
    EXPECT_TRUE(near(cameraPosition(), unshifted + up));
    EXPECT_TRUE(near(camera->transform().forward(), forward));
}

TEST_F(CameraBrainTest, PlacementSeesMovesMadeInLateUpdate) {
    struct LateMover : Component {
        void lateUpdate() override { transform().translate({0, 0, 1}); }
    };
    bride->object().addComponent<LateMover>();
    world.step(0.02f);
    // The target moves to z = 1 during this same step, so the camera must be at z = -5. A brain
    // that ran before lateUpdate would leave it at -6, one step behind.
    EXPECT_TRUE(near(cameraPosition(), bride->position() + runner->followOffset));
}

TEST_F(CameraBrainTest, HighestPriorityLivesAndTiesGoToTheLatestEnabled) {
    CameraBrain& brain = world.system<CameraBrain>();
    struct Step {
        const char* what;
        std::function<void()> change;
        VirtualCamera* expected;
    };
    // Each step builds on the state the earlier ones left, so the order of the entries matters.
    const std::vector<Step> steps = {
        {"start", [] {}, runner},
        {"ending outranks", [&] { ending->priority = 20; }, ending},
        {"tie: ending was enabled later", [&] { ending->priority = 10; }, ending},
        {"re-enabling runner makes it the latest",
         [&] {
             runner->setEnabled(false);
             runner->setEnabled(true);
         },
         runner},
        {"runner hidden", [&] { runner->object().setActive(false); }, ending},
        {"none left", [&] { ending->setEnabled(false); }, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        world.step(0.02f);
        EXPECT_EQ(brain.liveCamera(), s.expected);
    }
    // The cuts are to ending, back to runner, and to ending again. Neither the first live camera
    // nor the change to none counts as a cut.
    EXPECT_EQ(brain.cutCount(), 3);
}

TEST_F(CameraBrainTest, WithoutTargetsTheVirtualCameraIsThePose) {
    ending->priority = 20;
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), {4, 2, 30}));
    EXPECT_TRUE(near(camera->transform().forward(), {0, 0, -1}));
    // The runner now outranks the ending camera, but the target it follows and looks at is
    // destroyed, so it must fall back to its own transform.
    runner->priority = 30;
    world.destroy(&bride->object());
    world.step(0.02f);
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), runner->transform().position())) << "a destroyed target is no target";
}

TEST_F(CameraBrainTest, DampingLagsBehindButSwitchesCut) {
    runner->damping = 1.0f;
    world.step(0.1f);
    bride->setPosition({0, 0, 10});
    // The wanted z moves from -6 to 10 - 6 = 4. One step of 0.1 against a damping of 1 covers only
    // part of those 10 units; after ten steps about 0.1 remains, within the 0.15 allowed.
    world.step(0.1f);
    float z = cameraPosition().z;
    EXPECT_GT(z, -6.0f);
    EXPECT_LT(z, 4.0f) << "a damped camera does not jump to its target";
    for (int i = 0; i < 9; ++i) world.step(0.1f);
    EXPECT_NEAR(cameraPosition().z, 4.0f, 0.15f) << "about 99% of the way after the damping time";
    ending->priority = 20;
    world.step(0.1f);
    EXPECT_TRUE(near(cameraPosition(), {4, 2, 30})) << "a switch of camera is a cut";
    // With time stopped, damping alone could not move the camera, so arriving exactly at z = 4
    // shows that the cut skips damping.
    world.time().setTimeScale(0);
    ending->priority = 0;
    world.step(0.1f);
    EXPECT_TRUE(near(cameraPosition(), {0, 3, 4})) << "a cut back is instant even when paused";
}
