// The window's matrices put things where the engine's own camera maths says they are on screen,
// so what the player sees matches what the game computes (taps, the head bar, the photo post).
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/World.h"
#include "window/Mat4.h"

using namespace engine;
using namespace window;

// Each point is chosen in the camera's own space, moved to the world, and then put on screen
// twice: by the engine's worldToScreenPoint and by the window's matrices. The two must agree to a
// twentieth of a pixel.
TEST(Mat4, ProjectionAgreesWithTheEngineCamera) {
    World world;
    Object* o = world.createObject("Camera");
    auto* camera = o->addComponent<Camera>();
    struct Pose {
        Vec3 position, euler;
        float fov;
        bool orthographic;
    };
    // The poses cover a plain tilt, a turn on two axes away from the origin, a look straight down,
    // and an orthographic view. The orthographic size of 4 set below matters only to the last.
    const Pose poses[] = {{{0, 5, -8}, {25, 0, 0}, 60, false},
                          {{2, 1, 3}, {10, 40, 5}, 45, false},
                          {{0, 10, 0}, {90, 0, 0}, 30, false},
                          {{1, 2, -3}, {0, -30, 0}, 60, true}};
    const Vec2 screen{540, 960};
    for (const Pose& p : poses) {
        o->transform().setPosition(p.position);
        o->transform().setEulerAngles(p.euler);
        camera->fieldOfView = p.fov;
        camera->orthographic = p.orthographic;
        camera->orthographicSize = 4;
        Mat4 vp = Mat4::projection(*camera, screen.x / screen.y) * Mat4::view(*camera);
        for (Vec3 local : {Vec3{0, 0, 5}, Vec3{1.5f, -0.5f, 8}, Vec3{-2, 1, 20}}) {
            Vec3 worldPoint = o->transform().transformPoint(local);
            Vec3 expected = camera->worldToScreenPoint(worldPoint, screen);
            float w = 0;
            Vec3 ndc = projectPoint(vp, worldPoint, &w);
            // A point with a negative w would be mirrored through the centre by the division and
            // could still look plausible, so the sign is checked before the position.
            EXPECT_GT(w, 0) << "in front of the camera";
            // Normalised coordinates run from -1 to 1, so the middle, 0, lands on pixel 270 of
            // 540. The engine's y also counts from the bottom, so no flip is needed.
            EXPECT_NEAR((ndc.x + 1) / 2 * screen.x, expected.x, 0.05f);
            EXPECT_NEAR((ndc.y + 1) / 2 * screen.y, expected.y, 0.05f);
            EXPECT_GT(ndc.z, -1.0f);
            EXPECT_LT(ndc.z, 1.0f);
        }
    }
}

// The camera stays at the origin looking along +z, so a point's z is its depth. Depth follows
// OpenGL's range, -1 at the near plane and 1 at the far one, and both planes must be read from the
// camera's fields.
TEST(Mat4, DepthRunsFromTheNearToTheFarClipPlane) {
    World world;
    Object* o = world.createObject("Camera");
    auto* camera = o->addComponent<Camera>();
    camera->nearClipPlane = 0.5f;
    camera->farClipPlane = 120;  // content shortens it on weak devices
    Mat4 vp = Mat4::projection(*camera, 0.5625f) * Mat4::view(*camera);
    EXPECT_NEAR(projectPoint(vp, {0, 0, 0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(projectPoint(vp, {0, 0, 120}).z, 1.0f, 1e-4f);
    EXPECT_GT(projectPoint(vp, {0, 0, 130}).z, 1.0f);  // beyond the far plane: clipped
}

// An uneven parent scale over a turned child gives a shear, which no single position, rotation and
// scale can hold. The matrix therefore has to be built up through the parents.
TEST(Mat4, ModelMatrixMatchesTheTransformWithParents) {
    World world;
    Object* parent = world.createObject("Parent");
    Object* child = world.createObject("Child", parent);
    parent->transform().setLocalPosition({1, 2, 3});
    parent->transform().setLocalEulerAngles({0, 90, 0});
    parent->transform().setLocalScale({2, 1, 0.5f});
    child->transform().setLocalPosition({0.5f, 0, 1});
    child->transform().setLocalEulerAngles({30, 0, 10});
    child->transform().setLocalScale({1, 3, 1});
    Mat4 m = Mat4::model(child->transform());
    // The origin shows the translation alone, the second point adds rotation and scale along one
    // axis, and the third mixes all three axes.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0.3f, -0.7f, 2}}) {
        Vec3 expected = child->transform().transformPoint(p), got = transformPoint(m, p);
        EXPECT_NEAR(got.x, expected.x, 1e-4f);
        EXPECT_NEAR(got.y, expected.y, 1e-4f);
        EXPECT_NEAR(got.z, expected.z, 1e-4f);
    }
}

// Moving a normal by the model matrix itself fails once the scale is uneven. Here the surface
// direction becomes about (1.46, 1.37, 0); the same matrix would take the normal to (5.46, -0.37,
// 0), a dot product of about 7.5 instead of 0. Dividing by the scale instead gives (0.34, -0.37,
// 0), which is perpendicular again.
TEST(Mat4, NormalsStayPerpendicularUnderUnevenScale) {
    Mat4 m = Mat4::scaling({4, 1, 1}) * Mat4::rotation(Quat::euler({0, 0, 30}));
    // A surface along (1, 1, 0) with normal (1, -1, 0).
    Vec3 along = transformPoint(m, {1, 1, 0}) - transformPoint(m, {0, 0, 0});
    Vec3 n = transformPoint(normalMatrix(m), {1, -1, 0});
    EXPECT_NEAR(dot(along, n), 0.0f, 1e-4f);
}

// The two mistakes differ in cost: a box wrongly kept is only drawn for nothing, while one wrongly
// called outside vanishes from the picture.
TEST(Mat4, BoxesOutsideTheViewAreFoundAndNoneInsideIs) {
    World world;
    auto* camera = world.createObject("Camera")->addComponent<Camera>();
    camera->fieldOfView = 60;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 50;
    Mat4 vp = Mat4::projection(*camera, 9.0f / 16.0f) * Mat4::view(*camera);
    struct Case {
        const char* name;
        Bounds box;
        bool outside;
    };
    // The long carpet is the case that a check of corners alone gets wrong: its corners lie at z
    // -20, behind the camera, or at z 200, past the far plane at 50, yet its middle crosses the
    // view.
    const Case cases[] = {
        {"ahead", {{-1, -1, 9}, {1, 1, 11}}, false},
        {"behind the camera", {{-1, -1, -6}, {1, 1, -4}}, true},
        {"past the far plane", {{-1, -1, 60}, {1, 1, 62}}, true},
        {"across the far plane", {{-1, -1, 49}, {1, 1, 52}}, false},
        {"round the camera, through the near plane", {{-1, -1, -1}, {1, 1, 1}}, false},
        {"far to the left", {{-40, -1, 9}, {-30, 1, 11}}, true},
        {"far above", {{-1, 30, 9}, {1, 40, 11}}, true},
        {"a long carpet from behind to ahead", {{-2, -0.1f, -20}, {2, 0, 200}}, false},
        {"beside and behind, crossing no plane's inside", {{-40, -1, -11}, {-30, 1, -9}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(outsideView(vp, c.box), c.outside) << c.name;
}
