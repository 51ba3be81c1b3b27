// The bride's movement on a small code-built level: steering from real drags on the touch surface,
// the turn allowance near the carpet's edges, the per-frame lateral clamp, stumbles and their
// recoveries, the extra-path reward and the resets at level start and after a revive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "appearance/UpdateDress.h"
#include "device/FixedTouchField.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "monetization/AdsManager.h"
#include "runner/ExtraPath.h"
#include "runner/PlayerMovement.h"
#include "runner/SquadController.h"
#include "shared/GameData.h"
#include "tests/support/CodeLevelTest.h"

using namespace engine;

namespace {

// Builds a fresh level in code for a test, then drives the bride by pointer events or by calling
// her methods directly, and checks the result after an exact number of frames. A drag takes two
// frames to show: the touch field measures it after the steps of one frame, and the steps of the
// next turn it into a heading angle and a sideways velocity. Nothing moves her forward until the
// game manager's CanMove is set, by the first press or by the test itself. One frame is one
// physics step of 0.02 s, so 50 frames make a second.
const Vec2 kScreenCentre{540, 960};

std::unique_ptr<AnimatorController> brideController() {
    auto c = std::make_unique<AnimatorController>();
    c->name = "Controllers/Bride";
    c->parameters = {{.name = "Walking", .type = AnimatorParameterType::Trigger},
                     {.name = "Falling", .type = AnimatorParameterType::Trigger},
                     {.name = "Hitting", .type = AnimatorParameterType::Trigger},
                     {.name = "Confidence", .type = AnimatorParameterType::Float}};
    c->layers = {AnimatorLayer{.name = "Base", .states = {{.name = "Idle"}}, .defaultState = "Idle"}};
    return c;
}

// Shared by all the tests below. Those that loop over cases call TearDown and SetUp themselves to
// get an untouched level for each case, so whatever a test changes on the level must be set again
// after that.
class PlayerMovementTest : public CodeLevelTest {
protected:
    // Made once per fixture, not once per level: each rebuilt animator receives it as a raw
    // pointer, so it has to outlive every world built during the test.
    std::unique_ptr<AnimatorController> controller = brideController();
    AudioClip* fallClip = nullptr;
    Prefab* stars = nullptr;

    // These pointers belong to the current world. A TearDown leaves them stale until build() fills
    // them in again, so a test must not carry one of them over from an earlier case.
    PlayerMovement* runner = nullptr;
    Rigidbody* body = nullptr;
    Animator* animator = nullptr;
    Transform* head = nullptr;
    SquadController* squad = nullptr;
    Object* dieCamera = nullptr;
    const Vec3 start{0, 0, 3};

    void SetUp() override {
        startSession(5);
        // The width of 1080 is what the drag distances are written against: 54 pixels are 0.05 of
        // the width and 216 are 0.2. Changing it changes every expected angle.
        ASSERT_TRUE(world->system<UISystem>().setScreenSize(1080, 1920));
        fallClip = clip("Sounds/Fall", 0.5f);
        stars = prefab("Particles/CirclingStars", R"({"objects": [{"name": "Stars"}]})");
        build();
    }

    void build() {
        world->beginConstruction();
        Object* services = world->createObject("Services");
        addSoundManager(services)->soundData.push_back({SoundType::Fall, {fallClip}});
        services->addComponent<AdsManager>();
        auto* particles = world->createObject("Particles")->addComponent<ParticleManager>();
        particles->particleData.push_back({ParticleType::circlingStar, stars});

        addGameManager()->score = 3;
        LevelProperties* props = addLevel();
        // The level starts without a squad, so the bride can be tested alone. The stumble test
        // switches the game manager's own flag on when it needs the followers to react.
        props->haveSquad = false;
        Object* startPoint = world->createObject("Start", &props->object());
        startPoint->transform().setLocalPosition(start);
        props->StartPosition = &startPoint->transform();

        Object* bride = world->createObject("Runner");
        body = bride->addComponent<Rigidbody>();
        // With y frozen the physics step leaves her height alone, so the 0.1 a stumble adds stays
        // exactly until its recovery takes it off.
        body->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
        animator = bride->addComponent<Animator>();
        animator->controller = controller.get();
        bride->addComponent<UpdateDress>();
        runner = bride->addComponent<PlayerMovement>();
        runner->MoveBehavior = AnimationCurve::linear(0, 0.5f, 1, 2);  // only its end counts: 5 x 2
        Object* headObject = world->createObject("Head", bride);
        headObject->transform().setLocalPosition({0, 1.6f, 0});
        head = &headObject->transform();
        runner->Head = head;
        dieCamera = world->createObject("DieCamera");
        runner->DieCamera = &dieCamera->transform();
        gm->Player = runner;
        squad = world->createObject("Squad")->addComponent<SquadController>();

        Object* canvas = world->createObject("Canvas");
        canvas->addComponent<Canvas>();
        Object* field = world->createObject("TouchField", canvas);
        // Stretched over the whole canvas, so that every press position used by the tests lands on
        // the field.
        field->addComponent<RectTransform>()->stretch();
        field->addComponent<UIImage>()->color = Color::clear();
        field->addComponent<FixedTouchField>();
        world->endConstruction();
    }

    Input& input() { return world->system<Input>(); }
    Vec3 position() const { return runner->transform().position(); }
    // Euler angles come back as 0 to 360, while the expected headings are signed: 340 is returned
    // as -20.
    float yaw() const {
        float y = runner->transform().localEulerAngles().y;
        return y > 180 ? y - 360 : y;
    }
    int fallSounds() { return plays("Sounds/Fall", true); }
    // The first press starts the run; the drag then begins from the press point.
    void pressAndStart() {
        input().pointerDown(0, kScreenCentre);
        frames(1);
        ASSERT_TRUE(gm->CanMove);
    }
};

TEST_F(PlayerMovementTest, WithoutAPointerSheRunsStraightAndTheHeadingEasesBack) {
    gm->CanMove = true;
    runner->DesireAngle.y = 20;
    runner->transform().setLocalEulerAngles({0, 20, 0});
    frames(1);
    // The order inside a step shows in the numbers. The wanted angle is eased first, losing 0.08
    // of 20, which leaves 18.4; the heading then covers a tenth of the gap of 1.6, from 20 to
    // 19.84. Following before easing would leave the heading at 20.
    EXPECT_NEAR(runner->DesireAngle.y, 18.4f, 1e-4f) << "20 eased towards 0 by 0.02 x 4";
    EXPECT_NEAR(yaw(), 19.84f, 1e-2f) << "the heading follows a tenth of the way per step";
    EXPECT_EQ(body->velocity().x, 0.0f);
    EXPECT_FLOAT_EQ(body->velocity().z, 10.0f) << "ForwordSpeed x MoveBehavior at 1";

    frames(250);
    EXPECT_NEAR(runner->DesireAngle.y, 0.0f, 1e-3f);
    EXPECT_NEAR(yaw(), 0.0f, 1e-2f);
    EXPECT_EQ(position().x, 0.0f) << "no drag, no drift";
    // Both calls together make 251 steps of 0.2 units each, so she ends 50.2 beyond the start, at
    // z 53.2.
    EXPECT_NEAR(position().z, start.z + 251 * 10 * kFrame, 1e-2f);
}

TEST_F(PlayerMovementTest, ADragSteersInTheNextFrameAndHoldingStillStopsTheDrift) {
    struct Case {
        // A full screen width is worth 50 degrees, and the same product is the sideways speed: 0.2
        // of the width gives 10 and 10. Only the angle is eased or limited afterwards. That is why
        // 0.05 ends at 2.3 degrees (2.5 less 0.08 of it) with speed 2.5, and 0.6 ends at 20
        // degrees with speed 30.
        float dx;  // pixels moved in one frame, of a 1080-pixel-wide screen
        float angle, lateral;
    };
    const Case cases[] = {
        {54, 2.3f, 2.5f},  // 0.05 of the width: turns 2.5, slow enough to ease back at once
        {216, 10, 10},     // 0.2: fast enough to keep the turn
        {-216, -10, -10},  // to the left
        {648, 20, 30},     // 0.6 would turn 30, but the centre allows only two thirds of 30
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        input().pointerDown(0, kScreenCentre);
        frames(1);
        EXPECT_EQ(position(), start) << "the step of the first press comes before the run starts";
        ASSERT_TRUE(gm->CanMove);

        input().pointerMove(0, kScreenCentre + Vec2{c.dx, 0});
        // In this frame the step still sees no drag, so she only runs on; the field picks up the
        // move afterwards. The next frame is the one that steers.
        frames(1);
        EXPECT_EQ(body->velocity().x, 0.0f) << "the drag is measured after this frame's step";
        EXPECT_NEAR(position().z, start.z + 10 * kFrame, 1e-5f);

        frames(1);
        EXPECT_NEAR(runner->DesireAngle.y, c.angle, 1e-3f) << c.dx;
        EXPECT_NEAR(body->velocity().x, c.lateral, 1e-3f) << c.dx;
        EXPECT_NEAR(position().x, c.lateral * kFrame, 1e-4f) << c.dx;

        float angle = runner->DesireAngle.y;
        // No pointer event was sent since the move, so the last measured drag is zero. The
        // sideways speed drops to 0 at once, whereas the angle only eases back, from 20 to 18.4 in
        // the last case. Comparing absolute values covers the drag to the left as well.
        frames(1);
        EXPECT_EQ(body->velocity().x, 0.0f) << c.dx << ": the pointer is held still";
        EXPECT_LT(std::fabs(runner->DesireAngle.y), std::fabs(angle)) << c.dx;
        EXPECT_FLOAT_EQ(body->velocity().z, 10.0f);
    }
}

// The expected limits follow a straight line: to the right 20 x (1 - x / 1.5), kept between 0 and
// 30. At x 0.75 that is 10, at -0.75 it is 30, at -1.5 it would be 40 and is cut to 30, and at 3
// it would be negative and becomes 0. The left side mirrors this.
TEST_F(PlayerMovementTest, TurnAllowanceShrinksTowardsEachEdge) {
    struct Case {
        float x;
        float left, right;  // the widest turn allowed each way, in degrees
    };
    const Case cases[] = {
        {0, -20, 20}, {1.5f, -30, 0}, {-1.5f, 0, 30}, {0.75f, -30, 10}, {-0.75f, -10, 30}, {3, -30, 0},
    };
    for (const Case& c : cases) {
        runner->transform().setPosition({c.x, 0, 10});
        // An angle of 100 either way lies beyond every limit, so what ClampAngle leaves behind is
        // the limit itself.
        runner->DesireAngle.y = -100;
        runner->ClampAngle();
        EXPECT_NEAR(runner->DesireAngle.y, c.left, 1e-4f) << "x " << c.x;
        runner->DesireAngle.y = 100;
        runner->ClampAngle();
        EXPECT_NEAR(runner->DesireAngle.y, c.right, 1e-4f) << "x " << c.x;
        runner->DesireAngle.y = 0;
        runner->ClampAngle();
        EXPECT_EQ(runner->DesireAngle.y, 0.0f) << "x " << c.x << ": straight ahead is always allowed";
    }
}

TEST_F(PlayerMovementTest, EachFrameKeepsHerLocalXInsideThePathArea) {
    // The run has not started, so no steering overwrites this velocity and it lasts until the test
    // sets another. One step at 100 covers 2 units, enough to pass the edge at 1.5 from the
    // middle.
    body->setVelocity({100, 0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(position().x, 1.5f);
    body->setVelocity({-100, 0, 0});
    // The first of these steps only takes her from 1.5 to -0.5; the second would reach -2.5 and is
    // stopped at -1.5, and the third shows that she stays there.
    frames(3);
    EXPECT_FLOAT_EQ(position().x, -1.5f);

    RoutineHandle narrow = runner->startRoutine(runner->ChangePathArea(false, -0.5f, 0.8f));
    EXPECT_FLOAT_EQ(runner->minWidth, -0.5f) << "set as soon as it starts";
    EXPECT_FLOAT_EQ(runner->maxWidth, 0.8f);
    EXPECT_TRUE(narrow.running());
    body->setVelocity({500, 0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(position().x, 0.8f);
    EXPECT_FALSE(narrow.running()) << "ends after one frame";

    // Without arguments the routine restores the full range. The velocity of 500 is still in
    // force, so the next frame carries her from 0.8 straight to the wider edge.
    runner->startRoutine(runner->ChangePathArea());
    EXPECT_FLOAT_EQ(runner->minWidth, -1.5f);
    EXPECT_FLOAT_EQ(runner->maxWidth, 1.5f);
    frames(1);
    EXPECT_FLOAT_EQ(position().x, 1.5f);

    // The range is along the parent's x, not the world's.
    Object* shifted = world->createObject("Shifted");
    shifted->transform().setPosition({10, 0, 0});
    runner->transform().setParent(&shifted->transform(), false);
    frames(1);
    EXPECT_FLOAT_EQ(runner->transform().localPosition().x, 1.5f);
    // The parent's 10 plus the local 1.5. A clamp on the world position would have pulled her off
    // the shifted path, back to 1.5.
    EXPECT_FLOAT_EQ(position().x, 11.5f);

    runner->FOllowOutBounds = false;
    body->setVelocity({100, 0, 0});
    frames(1);
    // From 1.5 one step adds 2, and nothing brings her back.
    EXPECT_FLOAT_EQ(runner->transform().localPosition().x, 3.5f) << "the clamp is off";
}

TEST_F(PlayerMovementTest, EveryStepOfAFrameAppliesTheSameDragAndAFrameWithoutAStepNone) {
    // At the default of 30 the limit would already be down to 16.8 once two steps had carried her
    // to x 0.24, which would cut the third turn short of 18.
    runner->TurnAngle = 90;  // room for three turns at the centre
    pressAndStart();
    input().pointerMove(0, kScreenCentre + Vec2{129.6f, 0});  // 0.12 of the width: turns 6
    frames(1);
    // Holds three steps of 0.02 and leaves 0.01 over, which counts towards the next frames.
    world->step(0.07f);  // three steps
    EXPECT_NEAR(runner->DesireAngle.y, 18, 1e-3f);
    EXPECT_NEAR(position().x, 3 * 6 * kFrame, 1e-4f);

    // Another 0.12 of the width from the last pointer position, so applying it by mistake would
    // show as 6 more degrees.
    input().pointerMove(0, kScreenCentre + Vec2{259.2f, 0});
    world->step(0.005f);  // no step yet; the drag is measured at the end of this frame
    Vec3 before = position();
    float angle = runner->DesireAngle.y;
    // The time carried over is now 0.01 + 0.005 + 0.004 = 0.019, just short of a step. Longer
    // frames here would let a step run and break the two checks below.
    world->step(0.004f);  // still no step
    EXPECT_EQ(runner->DesireAngle.y, angle);
    EXPECT_EQ(position(), before);
}

TEST_F(PlayerMovementTest, ConfidenceReachesTheAnimatorFullOnFatLevels) {
    struct Case {
        LevelProperties::EndingBasedOn type;
        float expected;
    };
    const Case cases[] = {{LevelProperties::EndingBasedOn::Fat, 1}, {LevelProperties::EndingBasedOn::Confidance, 0.3f}};
    for (const Case& c : cases) {
        gm->LevelType = c.type;
        gm->CanMove = true;
        // The same low value is set for both level types, so the 1 expected on the Fat level can't
        // come from her own confidence.
        runner->Confidence = 0.3f;
        frames(1);
        EXPECT_FLOAT_EQ(animator->getFloat("Confidence"), c.expected) << enumName(c.type);
    }
}

TEST_F(PlayerMovementTest, AStumbleStopsHerShowsStarsAndSheGetsUpByHerself) {
    struct Case {
        const char* name;
        bool fall;  // else a hit
        const char* trigger;
        // Counted from the stumble: 90 frames are 1.8 s for a fall, 50 are 1 s for a hit.
        int recoveryFrames;
    };
    const Case cases[] = {{"Fall", true, "Falling", 90}, {"Hit", false, "Hitting", 50}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        gm->CanMove = true;
        gm->Squad = squad;
        gm->haveSquad = true;  // the squad's operations act only on a squad level
        // Gets her up to running speed first, so that the zero velocity checked after the stumble
        // is a real stop.
        frames(5);
        Vec3 at = position();
        if (c.fall)
            runner->Fall();
        else
            runner->Hit();
        EXPECT_TRUE(runner->isFalling) << c.name;
        EXPECT_EQ(body->velocity(), Vec3::zero()) << c.name;
        EXPECT_TRUE(animator->getBool(c.trigger)) << c.name;
        EXPECT_TRUE(animator->applyRootMotion) << c.name;
        EXPECT_FALSE(squad->canFollow) << c.name;
        EXPECT_NEAR(position().y, at.y + 0.1f, 1e-6f) << c.name;
        EXPECT_EQ(platformEvents("vibrate", R"("ms":50)"), 1) << c.name;
        EXPECT_EQ(fallSounds(), 1) << c.name;

        frames(14);
        EXPECT_FALSE(runner->particle) << c.name << ": no stars before 0.3 s";
        frames(1);
        ASSERT_TRUE(runner->particle) << c.name;
        EXPECT_TRUE(runner->particle->activeInHierarchy()) << c.name;
        EXPECT_EQ(runner->particle->transform().parent(), head) << c.name;
        EXPECT_NEAR(distance(runner->particle->transform().position(), head->position()), 0.0f, 1e-5f) << c.name;

        // 15 frames have passed since the stumble, so this stops one short of the recovery: 15 +
        // 74 = 89 for a fall, 15 + 34 = 49 for a hit. The single frame after it must bring her up.
        frames(c.recoveryFrames - 16);
        EXPECT_TRUE(runner->isFalling) << c.name;
        EXPECT_EQ(position().z, at.z) << c.name << ": she does not run while down";
        frames(1);
        EXPECT_FALSE(runner->isFalling) << c.name;
        EXPECT_NEAR(position().y, at.y, 1e-6f) << c.name;
        EXPECT_FALSE(animator->applyRootMotion) << c.name;
        EXPECT_FALSE(runner->particle->activeSelf()) << c.name;
        EXPECT_TRUE(squad->canFollow) << c.name;
        frames(1);
        EXPECT_GT(position().z, at.z) << c.name << ": running again";
    }
}

// Two recoveries overlap here, counted in frames from the fall: the hit comes at 50, its stars at
// 65, the fall's recovery at 90 and the hit's own at 100. Neither cancels the other, so each takes
// off its own 0.1 of height.
TEST_F(PlayerMovementTest, ASecondStumbleDuringTheFirstKeepsItsOwnRecovery) {
    gm->CanMove = true;
    frames(5);
    Vec3 at = position();
    runner->Fall();
    frames(16);
    // Kept because the runner has just one particle slot, which the hit's stars take over later.
    Ref<Object> firstStars = runner->particle;
    ASSERT_TRUE(firstStars);
    frames(34);  // 1 s after the fall
    runner->Hit();
    EXPECT_NEAR(position().y, at.y + 0.2f, 1e-6f) << "each stumble lifts her";
    EXPECT_EQ(fallSounds(), 2);
    EXPECT_EQ(platformEvents("vibrate"), 2);

    frames(15);
    ASSERT_TRUE(runner->particle);
    EXPECT_FALSE(runner->particle == firstStars.get()) << "the hit brings its own stars";
    EXPECT_FALSE(firstStars->activeSelf()) << "the earlier stars go when the new ones come";

    frames(25);  // 1.8 s after the fall
    EXPECT_FALSE(runner->isFalling) << "the fall's recovery gets her up early";
    EXPECT_NEAR(position().y, at.y + 0.1f, 1e-6f);
    // The slot holds the hit's stars by now, so the fall's recovery hides those, although the hit
    // has 10 frames left.
    EXPECT_FALSE(runner->particle->activeSelf());
    float z = position().z;
    // Ends at frame 99, one before the hit's recovery, so that the drop of 0.1 can be pinned to a
    // single frame while she is already running.
    frames(9);
    EXPECT_GT(position().z, z);
    float y = position().y;
    frames(1);  // 1 s after the hit
    EXPECT_NEAR(position().y, y - 0.1f, 1e-6f) << "the hit's recovery lowers her back";
    EXPECT_NEAR(position().y, at.y, 1e-6f);
    EXPECT_FALSE(runner->isFalling);
}

TEST_F(PlayerMovementTest, ExtraPathRewardShowsTheObjectOrReportsItsAbsence) {
    for (bool withObject : {true, false}) {
        TearDown();
        SetUp();
        gm->CanMove = true;
        Object* reward = world->createObject("Reward");
        reward->setActive(false);
        auto* path = world->createObject("ExtraPath")->addComponent<ExtraPath>();
        runner->ExtraPath(withObject ? reward : nullptr, path);
        EXPECT_EQ(platformEvents("rewarded", R"("placement":"Gameplay_Veilmark")"), 1);
        EXPECT_FALSE(runner->isFalling) << "asking for the video does not stop her";
        frames(1);
        EXPECT_FLOAT_EQ(body->velocity().z, 10.0f);

        // The track item stops her while the video plays.
        runner->isFalling = true;
        runner->FOllowOutBounds = false;
        ASSERT_TRUE(AdsManager::Instance->OnRewardComplete);
        // The test plays the part of the finished video by calling the callback that the request
        // stored. It must be set before the call, hence the assertion in front.
        AdsManager::Instance->OnRewardComplete();
        EXPECT_EQ(reward->activeSelf(), withObject);
        EXPECT_EQ(platformEvents("analytics_error", "RewardObj is null for ExtraPath rewarded ad"), withObject ? 0 : 1);
        EXPECT_FALSE(runner->isFalling) << withObject << ": the path lets her run on";
        EXPECT_TRUE(runner->FOllowOutBounds) << withObject;
    }
}

TEST_F(PlayerMovementTest, ResetPlacesHerAtTheStartOrWhereTheReviveResumes) {
    for (bool revive : {false, true}) {
        // Both are static and outlast a single reset, so each pass sets them. Reset uses the flag
        // up: left at true, it would send the next ordinary start to the revive position as well.
        GameManager::IsCommingAgain = revive;
        GameManager::AgainPosition = {0, 0, 40};
        runner->transform().setPosition({1, 0, 25});
        runner->transform().setLocalEulerAngles({0, 25, 0});
        runner->DesireAngle.y = 25;
        runner->isFalling = true;
        // Stands for a narrowed stretch of path; a reset has to widen it again to the full ramp
        // width.
        runner->minWidth = 0.2f;
        body->setVelocity({3, 0, 5});
        runner->Reset();
        EXPECT_EQ(position(), revive ? GameManager::AgainPosition : start) << revive;
        EXPECT_FALSE(GameManager::IsCommingAgain) << revive;
        EXPECT_EQ(body->velocity(), Vec3::zero()) << revive;
        EXPECT_EQ(runner->transform().localRotation(), Quat::identity()) << revive;
        EXPECT_EQ(runner->DesireAngle, Vec3::zero()) << revive;
        EXPECT_FALSE(runner->isFalling) << revive;
        EXPECT_FLOAT_EQ(runner->minWidth, -runner->RampWidth) << revive;
        frames(1);
        EXPECT_EQ(position(), revive ? GameManager::AgainPosition : start) << revive << ": she waits for the press";
    }
}

TEST_F(PlayerMovementTest, ResetAgainPutsHerBackOnTheCarpetBehindWhereSheWas) {
    runner->transform().setPosition({1.2f, 0.5f, 30});
    runner->isFalling = true;
    body->constraints = RigidbodyConstraints::None;
    runner->ResetAgain();
    // Two units back from z 30, with x and height returned to 0.
    EXPECT_EQ(position(), Vec3(0, 0, 28));
    EXPECT_FALSE(runner->isFalling);
    EXPECT_FALSE(dieCamera->activeSelf());
    EXPECT_TRUE(animator->getBool("Walking"));
    // Fewer locks than the level was built with: of the rotations only the one about z is frozen
    // afterwards.
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationZ);
}

TEST_F(PlayerMovementTest, WallJumpHoldsTheSteeringAndTheMagnetIsRecorded) {
    gm->CanMove = true;
    frames(1);
    runner->FatLevel = 0.4f;  // slim enough to jump
    RoutineHandle jump = runner->startRoutine(runner->WallToJump());
    EXPECT_TRUE(runner->isFalling);
    Vec3 at = position();
    // The frame before the jump left her running at 10, so the speed is cleared to see whether the
    // runner sets a new one.
    body->setVelocity({});
    // The hold lasts 2 s, which is 100 frames, so she is still held after 99.
    frames(99);
    EXPECT_TRUE(runner->isFalling);
    EXPECT_EQ(position().x, at.x) << "no steering while she jumps";
    frames(1);
    EXPECT_FALSE(runner->isFalling) << "2 s later";
    EXPECT_FALSE(jump.running());

    runner->MagnetDetect(true, nullptr);
    EXPECT_EQ(GameData::Store().getInt("FreeMagnert", 0), 1);
}

// The drag surface on its own: which pointer it follows and when it lets go.
TEST_F(PlayerMovementTest, TouchFieldFollowsItsOwnFingerAndTheMouse) {
    input().pointerDown(0, {100, 100});
    frames(1);
    // From here finger 1 is the one measured. Finger 0 stays down, which lets the test tell the
    // two apart both when moving and when lifting.
    input().pointerDown(1, {900, 1500});  // a second finger takes over the drag
    frames(1);
    input().pointerMove(1, {954, 1500});
    frames(1);
    EXPECT_FLOAT_EQ(FixedTouchField::TouchDist.x, 54) << "measured on the finger that drags, not the first one";
    EXPECT_FLOAT_EQ(FixedTouchField::NormTouchDistX(), 0.05f);
    frames(1);
    EXPECT_EQ(FixedTouchField::TouchDist.x, 0.0f) << "held still";

    input().pointerUp(0, {100, 100});
    frames(1);
    EXPECT_TRUE(FixedTouchField::Pressed) << "lifting the other finger does not end the drag";
    input().pointerUp(1, {954, 1500});
    frames(1);
    EXPECT_FALSE(FixedTouchField::Pressed);

    input().pointerDown(Input::kMouse, {500, 500});
    frames(1);
    // 392 - 500 = -108 pixels, or -0.1 of the width: a drag to the left keeps its sign.
    input().pointerMove(Input::kMouse, {392, 520});
    frames(1);
    EXPECT_FLOAT_EQ(FixedTouchField::TouchDist.x, -108);
    EXPECT_FLOAT_EQ(FixedTouchField::NormTouchDistX(), -0.1f);
    input().pointerUp(Input::kMouse, {392, 520});
    frames(1);
    EXPECT_FALSE(FixedTouchField::Pressed);
    EXPECT_EQ(FixedTouchField::TouchDist.x, 0.0f);
}

}  // namespace
