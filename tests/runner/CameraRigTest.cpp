// The run camera's rig: the pull-back on narrow screens (and its alternative), the score's
// step-back along the view and its easing, following the bride, the far view widening on real
// time, the ending cameras' easing, the glass-break cinematic's walk, and the run scene's rig.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/AdjustCamView.h"
#include "runner/CamBreakAnim.h"
#include "runner/CamStepBack.h"
#include "runner/GoingCamFarView.h"
#include "runner/PlayerMovement.h"
#include "runner/SmoothPos.h"
#include "session/Game.h"
#include "tests/support/ShippedGame.h"

using namespace engine;

namespace {

// Absolute tolerance in world units, the default for expectNear. Checks made after many small
// easing steps or trigonometry pass a wider one of their own.
constexpr float kNear = 1e-4f;

// Compares axis by axis with non-fatal checks, so one call can report up to three differing
// components and the test goes on. Failures are reported from inside this helper, which is why the
// table loops add a SCOPED_TRACE naming the case.
void expectNear(const Vec3& got, const Vec3& want, float tolerance = kNear) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class CameraRigTest : public ::testing::Test {
protected:
    GameSession session;
    // Refers into session, so session has to stay declared above it: members are built in
    // declaration order and destroyed in reverse.
    World& world = session.world();
    Object* mainCamera = nullptr;
    Object* bride = nullptr;
    Object* rigParent = nullptr;

    // The bride and the rig's parent both stand away from the origin on purpose. A follow offset
    // that ignored her position, or a change of parent that kept local instead of world
    // coordinates, would then show up as wrong numbers.
    void SetUp() override {
        mainCamera = world.createObject("Main Camera");
        mainCamera->setTag("MainCamera");
        mainCamera->addComponent<Camera>();
        bride = world.createObject("Bride");
        bride->transform().setPosition({1, 0, 2});
        rigParent = world.createObject("Cameras");
        rigParent->transform().setPosition({10, 0, 0});
    }

    // The ASSERT in here ends only this helper when the resolution is refused; the calling test
    // would carry on with the old screen shape.
    void setScreen(int width, int height) {
        ASSERT_TRUE(world.system<RenderSystem>().screen().setResolution(width, height));
    }

    // The rig is built switched off so its fields are set before it wakes, as content would.
    CamStepBack* makeRig(bool canFollow, Vec3 at, Vec3 cameraEuler = {}) {
        Object* rig = world.createObject("CamHandle");
        rig->setActive(false);
        rig->transform().setPosition(at);
        auto* step = rig->addComponent<CamStepBack>();
        step->CanFollow = canFollow;
        // Target and parent are set even when canFollow is false, so CanFollow alone decides
        // whether the rig follows.
        step->Target = &bride->transform();
        step->CamParent = &rigParent->transform();
        Object* follow = world.createObject("FollowCam", rig);
        // Only the child holding the camera is turned, the rig itself keeps the identity rotation.
        // The step-back direction therefore has to come from the camera's view and not from the
        // rig.
        follow->transform().setLocalRotation(Quat::euler(cameraEuler));
        follow->addComponent<VirtualCamera>();
        rig->setActive(true);
        return step;
    }
};

TEST_F(CameraRigTest, ScreenShapePullsTheCameraBackOnNarrowScreens) {
    struct Case {
        int width, height;
        float z;
    };
    const std::vector<Case> cases{
        {1536, 2048, 0.0f},     // 3:4
        {1000, 1000, 0.0f},     // square: would be positive, held at 0
        {1080, 1920, -1.25f},   // 9:16
        {900, 1950, -1.9231f},  // 9:19.5
        {500, 2000, -3.0f},     // very tall: would be -3.33, held at -3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        setScreen(c.width, c.height);
        CamStepBack* rig = makeRig(false, {0, 4, -6});
        world.step(0.02f);  // the first active frame takes the camera and adjusts
        // Offset has its full value after one frame. The easing applies to the camera's own
        // offset, not to this one.
        expectNear(rig->Offset, {0, 0, c.z});
        EXPECT_TRUE(rig->cam);
        EXPECT_TRUE(rig->cam->offsetEnabled);
        // Removed so that the next case's rig is the only one in the world.
        world.destroyImmediate(&rig->object());
    }
}

// Steps are held between 0 and 5, and NaN counts as 0. At 30 degrees down, 5 steps move back 5 *
// 0.866 = 4.33 in z but raise the camera only 5 * 0.5 / 3 = 0.83, so the camera moves back more
// flatly than its line of view.
TEST_F(CameraRigTest, StepBackIsClampedShapedAndFollowsTheViewDirection) {
    struct Case {
        Vec3 euler;
        float steps;
        Vec3 desire;
    };
    // Looking 30 degrees down the track the forward is (0, -0.5, 0.866): back along it, and a third
    // of its vertical part.
    const std::vector<Case> cases{
        {{30, 0, 0}, 5, {0, 5 * 0.5f / 3, -5 * 0.8660254f}},
        {{30, 0, 0}, 12, {0, 5 * 0.5f / 3, -5 * 0.8660254f}},  // as 5
        {{30, 0, 0}, -1, {0, 0, 0}},                           // as 0
        {{30, 0, 0}, 2, {0, 2 * 0.5f / 3, -2 * 0.8660254f}},
        {{0, 90, 0}, 3, {-3, 0, 0}},  // looking along +X
        {{0, 0, 0}, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        CamStepBack* rig = makeRig(false, {0, 4, -6}, c.euler);
        // No frame is stepped before the check: the call itself works out DesirePos, and frames
        // only ease the camera towards it.
        rig->SetpBack(c.steps);
        expectNear(rig->DesirePos, c.desire);
        world.destroyImmediate(&rig->object());
    }

    // The curve takes steps / 5 and its result is scaled by 5 again. The rigs above keep the
    // default PosBehavior and get back exactly the steps they asked for.
    CamStepBack* shaped = makeRig(false, {0, 4, -6});
    shaped->PosBehavior = AnimationCurve::linear(0, 0, 1, 0.5f);
    shaped->SetpBack(4);  // 0.8 through the curve reads 0.4: 2 units back
    expectNear(shaped->DesirePos, {0, 0, -2});
}

// The goal is the sum of both parts, -1.25 - 5 = -6.25. Each frame covers a share of 2 * delta
// time of what is left, so two frames of 0.1 s reach -1.25 and then -2.25.
TEST_F(CameraRigTest, OffsetEasesTowardsScreenShapePlusStepBackAndMovesTheView) {
    setScreen(1080, 1920);  // screen-shape offset -1.25
    CamStepBack* rig = makeRig(false, {0, 4, -6});
    rig->SetpBack(5);  // identity rotation: 5 straight back
    const float target = -6.25f;

    world.step(0.1f);  // factor 0.2
    EXPECT_NEAR(rig->cam->offset.z, target * 0.2f, kNear);
    expectNear(mainCamera->transform().position(), {0, 4, -6 + target * 0.2f});
    world.step(0.1f);
    EXPECT_NEAR(rig->cam->offset.z, target * 0.2f + (target - target * 0.2f) * 0.2f, kNear);

    // Raised so that the 0.6 s frame arrives whole. Its factor would be 1.2, which without the
    // limit would carry the offset from -2.25 past the goal to -7.05.
    world.time().maximumDeltaTime = 1.0f;
    world.step(0.6f);  // a long frame: the factor stops at 1, no overshoot
    EXPECT_NEAR(rig->cam->offset.z, target, kNear);
    expectNear(mainCamera->transform().position(), {0, 4, -6 + target});

    // Taking the step-back away leaves the screen-shape part, so the camera settles at -1.25 and
    // not at 0. With a factor of 0.1 a frame, 200 frames leave practically nothing of the 5 units.
    rig->SetpBack(0);
    for (int i = 0; i < 200; ++i) world.step(0.05f);
    EXPECT_NEAR(rig->cam->offset.z, -1.25f, 1e-3f);
}

TEST_F(CameraRigTest, FollowingKeepsTheCreationOffsetToTheBride) {
    CamStepBack* rig = makeRig(true, {1, 4, -4});
    // The rig's place minus the bride's when it wakes: (1, 4, -4) - (1, 0, 2).
    expectNear(rig->followOffset, {0, 4, -6});
    EXPECT_EQ(rig->transform().parent(), &rigParent->transform());
    expectNear(rig->transform().position(), {1, 4, -4});  // moved under its parent in place

    bride->transform().setPosition({2, 0, 12});
    world.step(0.02f);
    // Her new place plus the stored offset, reached in a single frame: following is not eased,
    // unlike the camera's offset.
    expectNear(rig->transform().position(), {2, 4, 6});
    expectNear(mainCamera->transform().position(), Vec3{2, 4, 6} + rig->cam->offset);
}

TEST_F(CameraRigTest, WithoutFollowingTheCameraStaysAndOnlyItsOffsetMoves) {
    CamStepBack* rig = makeRig(false, {1, 4, -4});
    EXPECT_EQ(rig->transform().parent(), nullptr);
    rig->SetpBack(5);
    bride->transform().setPosition({2, 0, 12});
    for (int i = 0; i < 5; ++i) world.step(0.1f);
    expectNear(rig->transform().position(), {1, 4, -4});
    // A loose bound, because this test sets no screen shape. The step-back alone gives about -3.4
    // after five frames with a factor of 0.2, and the screen-shape part can only add to that.
    EXPECT_LT(rig->cam->offset.z, -1.0f);
}

TEST_F(CameraRigTest, AlternativeScreenShapeIsPlacedFromItsOwnPositionAndLastWriterWins) {
    setScreen(1080, 1920);
    CamStepBack* rig = makeRig(false, {0, 1, 2});
    Object* view = world.createObject("ViewAdjust");
    view->setActive(false);
    view->transform().setPosition({0.5f, 3, 7});
    view->addComponent<AdjustCamView>()->script = rig;
    view->setActive(true);
    // x and y are the view object's position less the rig's: 0.5 - 0 and 3 - 1. z ignores the view
    // object's own 7 and takes a line in the screen ratio less the rig's 2, about -2.99. It is
    // written on activation, before a frame runs.
    expectNear(rig->Offset, {0.5f, 2, 0.5625f * 5.696582f - 4.198381f - 2});

    world.step(0.02f);  // the rig's own adjustment runs later and decides
    expectNear(rig->Offset, {0, 0, -1.25f});
}

TEST_F(CameraRigTest, SmoothPosEasesPositionAndTurnTowardsItsTarget) {
    Object* target = world.createObject("Target");
    target->transform().setPosition({10, 0, 0});
    target->transform().setRotation(Quat::euler({0, 90, 0}));
    auto* follower = world.createObject("Follower")->addComponent<SmoothPos>();
    follower->Target = &target->transform();

    world.step(0.1f);  // factor 0.5: half way
    expectNear(follower->transform().position(), {5, 0, 0});
    Vec3 f = follower->transform().forward();
    // atan2 with x first gives the turn about the vertical axis, measured from +Z.
    EXPECT_NEAR(std::atan2(f.x, f.z), 0.785398f, 1e-3f) << "half the turn, 45 degrees";
    // Lets the 0.5 s frame through whole. At 5 per second its factor would be 2.5 and would throw
    // the follower from 5 to 17.5 without the clamp.
    world.time().maximumDeltaTime = 1.0f;
    world.step(0.5f);  // factor clamps to 1
    expectNear(follower->transform().position(), {10, 0, 0});
    expectNear(follower->transform().forward(), {1, 0, 0});
}

TEST_F(CameraRigTest, GlassBreakCinematicStartsTheConfidentWalkEachTimeItIsEnabled) {
    AnimatorController controller;
    controller.parameters.push_back({.name = "Walking", .type = AnimatorParameterType::Trigger});
    controller.parameters.push_back({.name = "Confidence", .type = AnimatorParameterType::Float});
    controller.layers = {AnimatorLayer{.name = "Base", .states = {{.name = "Idle"}}, .defaultState = "Idle"}};
    auto* animator = bride->addComponent<Animator>();
    animator->controller = &controller;

    Object* cinematic = world.createObject("CamBreak");
    cinematic->setActive(false);
    cinematic->addComponent<CamBreakAnim>()->Bride = animator;
    // Adding the component to a switched-off object must not start the walk; only enabling does.
    EXPECT_FALSE(animator->getBool("Walking"));
    cinematic->setActive(true);
    EXPECT_TRUE(animator->getBool("Walking"));
    EXPECT_FLOAT_EQ(animator->getFloat("Confidence"), 10);

    // Both parameters are put back by hand, otherwise what the first enabling left behind would
    // satisfy the checks after the second.
    animator->resetTrigger("Walking");
    animator->setFloat("Confidence", 2);
    cinematic->setActive(false);
    cinematic->setActive(true);
    EXPECT_TRUE(animator->getBool("Walking"));
    EXPECT_FLOAT_EQ(animator->getFloat("Confidence"), 10);
}

TEST_F(CameraRigTest, FarViewWidensOverRealTimeThenLetsGo) {
    Object* cameraObject = world.createObject("FollowCam");
    auto* cam = cameraObject->addComponent<VirtualCamera>();
    cam->lens.farClipPlane = 30;
    auto* far = cameraObject->addComponent<GoingCamFarView>();
    EXPECT_FLOAT_EQ(far->Duration, 2);
    EXPECT_FLOAT_EQ(far->TargetFar, 50);
    world.time().setTimeScale(0);  // a paused game still widens

    // The plane moves linearly from the 30 found on the lens to 50 in 2 s: 0.25 s is an eighth of
    // the way, 30 + 20 / 8 = 32.5, and 1 s in total gives 40.
    world.step(0.25f);
    EXPECT_NEAR(cam->lens.farClipPlane, 32.5f, kNear);
    world.step(0.75f);
    EXPECT_NEAR(cam->lens.farClipPlane, 40, kNear);
    world.step(1.5f);  // past the end: held at the target
    EXPECT_NEAR(cam->lens.farClipPlane, 50, kNear);
    EXPECT_TRUE(far->finished());

    cam->lens.farClipPlane = 70;  // others may set it afterwards
    world.step(0.25f);
    EXPECT_FLOAT_EQ(cam->lens.farClipPlane, 70);
}

// The rig as the run scene builds it: behind and above the bride wherever the level puts her, the
// bride in the middle of the view, the far view widened, and the score's step-back visible.
TEST(CameraRigSceneTest, RunCameraShowsTheBrideFromBehindAndAbove) {
    auto game = test_support::launchShippedGame();
    ASSERT_TRUE(game);
    World& world = game->world();
    GameManager* gm = world.findObjectOfType<GameManager>();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->CamHandle);
    ASSERT_TRUE(gm->Player);
    for (int i = 0; i < 150; ++i) game->step(0.02f);  // 3 s: past the far view's widening

    Camera* camera = Camera::main(world);
    ASSERT_NE(camera, nullptr);
    auto* rig = dynamic_cast<CamStepBack*>(gm->CamHandle.get());
    ASSERT_NE(rig, nullptr);
    ASSERT_TRUE(rig->cam);
    // Ties the picture to this rig: the position checks below mean something only while its camera
    // is the live one.
    EXPECT_EQ(world.system<CameraBrain>().lastLive(), rig->cam.get());
    EXPECT_FLOAT_EQ(camera->farClipPlane, 300);

    Vec3 bride = gm->Player->transform().position();
    Vec3 eye = camera->transform().position();
    EXPECT_GT(eye.y - bride.y, 2.0f) << "above her";
    EXPECT_LT(eye.z - bride.z, -4.0f) << "behind her";
    EXPECT_GT(eye.z - bride.z, -15.0f) << "close enough to see her";
    // Viewport coordinates run from 0 to 1 across the picture, and a positive z means in front of
    // the camera. The point is taken one unit above her position.
    Vec3 onScreen = camera->worldToViewportPoint(bride + Vec3{0, 1, 0});
    EXPECT_NEAR(onScreen.x, 0.5f, 0.1f);
    EXPECT_GT(onScreen.y, 0.2f);
    EXPECT_LT(onScreen.y, 0.7f);
    EXPECT_GT(onScreen.z, 0.0f);

    // Distance is measured to the bride at the same moment, so it does not matter where she is by
    // then. The 150 frames (3 s) give the eased offset time to settle before it is read.
    auto settledDistance = [&](float steps) {
        rig->SetpBack(steps);
        for (int i = 0; i < 150; ++i) game->step(0.02f);
        return (camera->transform().position() - gm->Player->transform().position()).length();
    };
    float near = settledDistance(0);
    float far = settledDistance(5);
    EXPECT_GT(far - near, 3.5f) << "the full step-back pulls the camera about 4 units further away";
}

}  // namespace
