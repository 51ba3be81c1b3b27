// The body-shape obstacles on a small code-built track: glass floors and walls against brides of
// different fatness, the wall to jump, the ramp-width gate, the walking guest, the cinematic glass
// and the small level-building pieces.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "appearance/UpdateDress.h"
#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "runner/BreakableGlass.h"
#include "runner/BreakableGlass_Anim.h"
#include "runner/ChangeRampWidth.h"
#include "runner/DestiCheck.h"
#include "runner/FallFraming.h"
#include "runner/HurdlePlayer.h"
#include "runner/MonsterFightObj.h"
#include "runner/Pickable.h"
#include "runner/PlayerMovement.h"
#include "runner/ReplaceRamp.h"
#include "runner/SquadController.h"
#include "runner/TrackGap.h"
#include "shared/GameData.h"
#include "tests/support/CodeLevelTest.h"

using namespace engine;

namespace {

// Simulation frames in one second, so frames(kPerSecond) lets a second of game time pass.
constexpr int kPerSecond = 50;

// The shattered copy: two pieces a unit wide that meet in the middle. They start as kinematic
// triggers, so they neither drop nor push until the glass breaks and both flags are cleared.
const char* kShards = R"({"objects": [{"name": "Shards", "children": [
    {"name": "Shard0", "position": [-0.5, 0, 0], "components": [
        {"$type": "BoxCollider", "isTrigger": true, "size": [1, 0.1, 1]},
        {"$type": "Rigidbody", "isKinematic": true}]},
    {"name": "Shard1", "position": [0.5, 0, 0], "components": [
        {"$type": "BoxCollider", "isTrigger": true, "size": [1, 0.1, 1]},
        {"$type": "Rigidbody", "isKinematic": true}]}]}]})";

// Supplies the parameters the bride's scripts set. One idle state is enough, because the tests
// read parameters and flags and not which clip she plays.
std::unique_ptr<AnimatorController> brideController() {
    auto c = std::make_unique<AnimatorController>();
    c->name = "Controllers/Bride";
    for (const char* trigger : {"Walking", "Falling", "Hitting", "GlassHit", "FallIntoPool", "JumpOnWall"})
        c->parameters.push_back({.name = trigger, .type = AnimatorParameterType::Trigger});
    c->parameters.push_back({.name = "CareWalk", .type = AnimatorParameterType::Bool});
    c->parameters.push_back({.name = "Confidence", .type = AnimatorParameterType::Float});
    c->layers = {AnimatorLayer{.name = "Base", .states = {{.name = "Idle"}}, .defaultState = "Idle"}};
    return c;
}

// Both layers have a Walking state, so a test can check each of them. Arms starts at weight 0,
// which makes a later weight of 1 the work of the guest's script.
std::unique_ptr<AnimatorController> guestController() {
    auto c = std::make_unique<AnimatorController>();
    c->name = "Controllers/Guest";
    c->parameters = {{.name = "Hit", .type = AnimatorParameterType::Trigger}};
    auto layer = [](const char* name, float weight) {
        return AnimatorLayer{.name = name,
                             .weight = weight,
                             .states = {{.name = "Idle", .loop = true}, {.name = "Walking", .loop = true}},
                             .defaultState = "Idle"};
    };
    c->layers = {layer("Legs", 1), layer("Arms", 0)};
    return c;
}

// Builds a small scene with a runner, a squad, the screens and the sounds, and adds one obstacle
// per test. Table tests call TearDown and SetUp themselves for a fresh world per row, so pointers
// taken before that pair of calls must not be used after it.
class ObstaclesTest : public CodeLevelTest {
protected:
    // The animators hold plain pointers to these two controllers. They belong to the fixture and
    // not to the world, so they survive a rebuild in the middle of a test.
    std::unique_ptr<AnimatorController> controller = brideController();
    std::unique_ptr<AnimatorController> guest = guestController();
    Prefab* shards = nullptr;

    PlayerMovement* runner = nullptr;
    Rigidbody* body = nullptr;
    Animator* animator = nullptr;
    SquadController* squad = nullptr;
    Object* dieCamera = nullptr;
    Text* failReason = nullptr;

    void SetUp() override {
        startSession(3);
        shards = prefab("Items/Obstacles/Shards", kShards);

        world->beginConstruction();
        SoundManager* sound = addSoundManager(world->createObject("Services"));
        // One clip per sound type, so counting the plays of a clip by name counts the events.
        sound->soundData.push_back({SoundType::GlassBreak, {clip("Sounds/GlassBreak")}});
        sound->soundData.push_back({SoundType::Fail, {clip("Sounds/Fail")}});

        addGameManager();
        LevelProperties* props = addLevel();
        props->StartPosition = &world->createObject("Start", &props->object())->transform();
        Object* canvas = world->createObject("Canvas");
        canvas->addComponent<Canvas>();
        // The three panels a fall switches between. The HUD goes away at once and the revive panel
        // comes after a delay.
        gm->GamePlayScreen = world->createObject("GamePlayScreen", canvas);
        gm->FailScreen = world->createObject("FailScreen", canvas);
        gm->ReviveScreen = world->createObject("ReviveScreen", canvas);
        failReason = world->createObject("FailReason", gm->FailScreen.get())->addComponent<Text>();
        gm->FailReason_txt = failReason;

        Object* bride = world->createObject("Runner");
        bride->setTag("Player");
        body = bride->addComponent<Rigidbody>();
        // Freezing Y is what keeps her at carpet height, since colliders do not carry a body. A
        // fall through glass has to lift this before gravity can act.
        body->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
        auto* capsule = bride->addComponent<CapsuleCollider>();
        // Spans from her feet at y 0 to 1.6. The radius of 0.3 matters for the distances below:
        // she touches an edge 0.3 before her position reaches it and leaves it 0.3 after.
        capsule->center = {0, 0.8f, 0};
        capsule->radius = 0.3f;
        capsule->height = 1.6f;
        animator = bride->addComponent<Animator>();
        animator->controller = controller.get();
        bride->addComponent<UpdateDress>();
        runner = bride->addComponent<PlayerMovement>();
        // Six units a second, or 0.12 per frame.
        runner->ForwordSpeed = 6;
        dieCamera = world->createObject("DieCamera", bride);
        runner->DieCamera = &dieCamera->transform();
        gm->Player = runner;
        squad = world->createObject("Squad")->addComponent<SquadController>();
        gm->Squad = squad;
        world->endConstruction();
        // Hidden once construction is over, so finding it active later proves that a fall switched
        // it on.
        dieCamera->setActive(false);
        // Lets the components start before a test changes anything.
        frames(1);
    }
    // She stands still until this is called, so obstacles and fatness can be set up first without
    // her moving.
    void run() { gm->CanMove = true; }
    Vec3 position() const { return runner->transform().position(); }
    // Also asks for the fail panel to be closed, so the two must not show together.
    bool reviveOffered() const { return gm->ReviveScreen->activeSelf() && !gm->FailScreen->activeSelf(); }

    // A pane across the carpet, 4 long, centred at z; a floor lies flat, a wall stands up.
    BreakableGlass* glass(float z, bool wall) {
        Object* o = world->createObject(wall ? "GlassWall" : "GlassFloor");
        o->transform().setPosition({0, 0, z});
        o->addComponent<MeshRenderer>();
        auto* box = o->addComponent<BoxCollider>();
        // A trigger, so physics does not stop her and the glass script alone decides whether she
        // passes.
        box->isTrigger = true;
        // The floor runs two units to either side of its centre: placed at z 5 it covers 3 to 7.
        // The wall is 0.3 thick and its box is raised by 1, so it stands from the carpet up to 2.
        box->size = wall ? Vec3{3, 2, 0.3f} : Vec3{3, 0.2f, 4};
        box->center = wall ? Vec3{0, 1, 0} : Vec3{};
        auto* g = o->addComponent<BreakableGlass>();
        // Both settings follow addComponent, so the frame below must come after them. In it the
        // component starts and builds its hidden shards.
        g->Prefeb = shards;
        g->IsWall = wall;
        frames(1);
        return g;
    }
    void setFat(float level) { runner->FatLevel = level; }
};

TEST_F(ObstaclesTest, GlassFloorByFatness) {
    struct Case {
        float fat;
        bool cracks, falls;
    };
    const Case cases[] = {
        {0.5f, false, false},  // the start value: not even a crack
        {0.6f, true, false},   // the shards shrink only towards 0.986
        {0.7f, true, false},
        {1.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("FatLevel " + std::to_string(c.fat));
        // The first row also rebuilds, throwing away the world that the framework's own SetUp
        // made. This way the rows start alike.
        TearDown();
        SetUp();
        BreakableGlass* floor = glass(5, false);
        ASSERT_EQ(floor->BreakAbleParts.size(), 2u);
        EXPECT_FALSE(floor->BrakeAbleParent->activeSelf()) << "the shattered copy waits out of sight";
        EXPECT_TRUE(floor->object().getComponent<Renderer>()->enabled());
        setFat(c.fat);
        run();

        bool careWalkOnGlass = false, fellInTime = false;
        // Two seconds is a limit for a run that gets stuck. At full speed she passes z 8 after
        // about 1.3 s.
        for (int i = 0; i < 2 * kPerSecond && position().z < 8; ++i) {
            frames(1);
            // Collected over the whole crossing, because the flag is cleared again when she steps
            // off and a check at the end would miss it.
            careWalkOnGlass |= animator->getBool("CareWalk");
            if (runner->isFalling) {
                // The limit comes to z 6.3, still short of the floor's end at 7.
                fellInTime = position().z < 3.3f + 6 * 0.5f;  // within half a second of touching
                break;
            }
        }
        EXPECT_TRUE(careWalkOnGlass);
        // Here side tells whether the pane has been switched to its shattered copy, which a crack
        // does as well as a break.
        EXPECT_EQ(floor->side, c.cracks);
        // One play for the whole crossing, though she stands on the glass for many frames.
        EXPECT_EQ(plays("Sounds/GlassBreak"), c.cracks ? 1 : 0);
        EXPECT_EQ(runner->isFalling, c.falls);
        if (!c.falls) {
            // The floor ends at 7 and her capsule reaches 0.3 behind her, so past 7.3 she has
            // really left the trigger.
            EXPECT_GT(position().z, 7.3f) << "she walked off the far end";
            EXPECT_FALSE(animator->getBool("CareWalk")) << "cleared when she steps off";
            EXPECT_TRUE(floor->canWork);
            if (c.cracks) {
                // A cracked floor may shrink its shards a little. The bound sits just under the
                // 0.986 they tend towards.
                EXPECT_GE(floor->BreakAbleParts[0]->localScale().x, 0.97f);
            }
            continue;
        }
        EXPECT_TRUE(fellInTime);
        EXPECT_FALSE(floor->canWork);
        EXPECT_EQ(body->constraints, RigidbodyConstraints::None) << "free to drop into the pool";
        EXPECT_EQ(body->velocity(), Vec3{}) << "the forward run stops at once";
        EXPECT_TRUE(dieCamera->activeSelf());
        EXPECT_FALSE(gm->GamePlayScreen->activeSelf()) << "the HUD leaves the fall camera's picture";
        EXPECT_EQ(plays("Sounds/Fail"), 1);
        EXPECT_EQ(squad->requestedCount, 0);
        EXPECT_FALSE(squad->canFollow);
        // Breaking sets the shards to a fixed larger size, whatever they had shrunk to while she
        // was crossing.
        EXPECT_FLOAT_EQ(floor->BreakAbleParts[0]->localScale().x, 1.1f);
        // Solid and no longer kinematic, the reverse of how the template defines them, so the
        // pieces can tumble.
        EXPECT_FALSE(floor->BreakAbleParts[0]->object().getComponent<Collider>()->isTrigger);
        EXPECT_FALSE(floor->BreakAbleParts[0]->object().getComponent<Rigidbody>()->isKinematic);
        // Read before more frames pass, as the level from which her drop is measured.
        float fellAt = position().y;

        frames(kPerSecond + 2);
        // The list keeps its entry, but the reference turns false once the shard has been
        // destroyed.
        EXPECT_FALSE(floor->BreakAbleParts[0]) << "the shards are gone a second later";
        EXPECT_LT(position().y, fellAt - 1) << "gravity takes her down";
        EXPECT_TRUE(animator->getBool("CareWalk")) << "nothing clears it after a fall";
        EXPECT_FALSE(reviveOffered()) << "the panel waits for the fall to be seen";
        // The panel is still closed about one second into the fall and open about three seconds
        // into it. The delay lies somewhere in between.
        frames(2 * kPerSecond);
        EXPECT_TRUE(reviveOffered());
        EXPECT_EQ(failReason->text, "LOSE FAT TO SURVIVE ON GLASS");
    }
}

TEST_F(ObstaclesTest, GlassWithoutShardsSaysSoAndLetsHerCross) {
    std::string errors;
    // Added before the glass exists, so that a complaint made while it is created or started is
    // not missed.
    world->log().addListener([&](const LogLine& l) {
        if (l.level == LogLevel::Error) errors += l.text + "\n";
    });
    Object* o = world->createObject("BareGlass");
    o->transform().setPosition({0, 0, 5});
    auto* box = o->addComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {3, 0.2f, 4};
    o->addComponent<BreakableGlass>();
    frames(1);
    EXPECT_NE(errors.find("\"BareGlass\": no Prefeb"), std::string::npos) << errors;
    // The weight that breaks a proper floor, so getting across can only be due to the missing
    // shards.
    setFat(1.0f);
    run();
    // Enough for about 12 units, well beyond the end of the pane at 7.
    frames(2 * kPerSecond);
    EXPECT_FALSE(runner->isFalling) << "nothing to break, nothing to fall through";
    EXPECT_GT(position().z, 8.0f);
}

TEST_F(ObstaclesTest, GlassWallByFatness) {
    struct Case {
        float fat;
        bool smashes;
    };
    // A fatness of exactly 0.5 still bounces off and 0.51 smashes through, which pins the limit
    // from both sides.
    for (const Case& c : {Case{0.5f, false}, Case{0.2f, false}, Case{0.51f, true}, Case{0.9f, true}}) {
        SCOPED_TRACE("FatLevel " + std::to_string(c.fat));
        TearDown();
        SetUp();
        BreakableGlass* wall = glass(5, true);
        setFat(c.fat);
        run();
        frames(kPerSecond);  // reaches the wall after 0.78 s
        // Crack and sound come with either outcome; what happens to her and to the shards differs.
        EXPECT_TRUE(wall->side);
        EXPECT_EQ(plays("Sounds/GlassBreak"), 1);
        if (c.smashes) {
            EXPECT_FALSE(runner->isFalling);
            EXPECT_GT(position().z, 5.3f) << "she ran on through the wall";
            EXPECT_TRUE(wall->canWork) << "a smashed wall stays armed";
            // Released to fly apart, unlike the shards of a wall that held.
            EXPECT_FALSE(wall->BreakAbleParts[1]->object().getComponent<Rigidbody>()->isKinematic);
            // Longer than the delay of the revive panel, so a failure scheduled by mistake would
            // have shown by now.
            frames(5 * kPerSecond);
            EXPECT_FALSE(gm->ReviveScreen->activeSelf());
            EXPECT_FALSE(gm->FailScreen->activeSelf());
            continue;
        }
        EXPECT_TRUE(runner->isFalling);
        EXPECT_FALSE(wall->canWork);
        EXPECT_FALSE(squad->canFollow);
        EXPECT_TRUE(wall->BreakAbleParts[0]->object().getComponent<Rigidbody>()->isKinematic)
            << "the shards only show the cracks";
        // Taken shortly after the hit, while she has not yet been moved back. Reading it later
        // would make the measured distance too short.
        Vec3 hitAt = position();
        // 105 frames, a little over two seconds, by which the push and the turn are both finished.
        frames(static_cast<int>(1.5f * kPerSecond) + 30);
        EXPECT_NEAR(position().z, hitAt.z - 0.5f, 1e-3f) << "pushed half a unit back";
        float yaw = runner->transform().localEulerAngles().y;
        // Angles above 180 are brought down by 360 before the sign is dropped, so a heading just
        // past the half turn counts as close to it: 180.3 becomes -179.7 and then 179.7.
        EXPECT_NEAR(std::fabs(yaw > 180 ? yaw - 360 : yaw), 180.0f, 0.5f) << "turned to face backwards";
        EXPECT_EQ(plays("Sounds/Fail"), 1);
        frames(3 * kPerSecond);
        EXPECT_TRUE(reviveOffered());
        EXPECT_EQ(failReason->text, "GAIN WEIGHT TO BREAK WALL NEXT TIME");
    }
}

TEST_F(ObstaclesTest, WallToJumpTakesASlimBrideOverAndSendsAnyOtherBack) {
    struct Case {
        float fat;
        bool jumps;
        const char* log;
    };
    // 0.4 clears the wall and 0.5 does not, so the starting fatness is already too heavy here.
    for (const Case& c :
         {Case{0.4f, true, "FatLevel_0.4"}, Case{0.5f, false, "FatLevel_0.5"}, Case{0.8f, false, "FatLevel_0.8"}}) {
        SCOPED_TRACE(c.log);
        TearDown();
        SetUp();
        std::string logged;
        // Ends each message with a line break, so the search below matches a whole line end and
        // "FatLevel_0.4" cannot be found inside a longer number.
        world->log().addListener([&](const LogLine& l) { logged += l.text + "\n"; });
        Object* wall = world->createObject("WallToJump");
        wall->transform().setPosition({0, 0, 3});
        auto* item = wall->addComponent<Pickable>();
        // This wall is an ordinary pickable whose kind decides what happens, not a pane of glass.
        item->PickType = PickableType::WallToJump;
        // The scene sets up no particle effects.
        item->ShowParticles = false;
        auto* box = wall->addComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {3, 1.2f, 0.3f};
        setFat(c.fat);
        run();
        while (!runner->isFalling && position().z < 5) frames(1);
        // isFalling covers the jump too: it means her normal run is suspended, not that she has
        // lost.
        ASSERT_TRUE(runner->isFalling) << "the wall stops her run either way";
        EXPECT_NE(logged.find(std::string(c.log) + "\n"), std::string::npos);
        EXPECT_FALSE(squad->canFollow);
        // Where the run was stopped, the reference for the step back further down.
        float z = position().z;
        if (c.jumps) {
            // During the jump the animator is told to apply root motion. The flag has to be off
            // again once she runs, as checked below.
            EXPECT_TRUE(animator->applyRootMotion);
            // Halfway through the two-second jump.
            frames(kPerSecond);
            EXPECT_GT(position().y, 0.5f) << "in the air over the wall";
            frames(kPerSecond);
            EXPECT_FALSE(runner->isFalling) << "running again after 2 s";
            EXPECT_FALSE(animator->applyRootMotion);
            EXPECT_TRUE(squad->canFollow);
            EXPECT_NEAR(position().y, 0, 1e-4f);
            // The wall's far face is at 3.15, so 3.3 is clear of it.
            EXPECT_GT(position().z, 3.3f) << "landed beyond the wall";
            // Waits out the panel's delay to show that a successful jump schedules no failure.
            frames(5 * kPerSecond);
            EXPECT_FALSE(gm->ReviveScreen->activeSelf());
            continue;
        }
        // Covers both the step back and the delay before the panel opens.
        frames(5 * kPerSecond + 30);
        EXPECT_NEAR(position().z, z - 0.5f, 1e-3f);
        EXPECT_TRUE(reviveOffered());
        EXPECT_EQ(failReason->text, "LOSE FAT TO JUMP OVER WALL");
    }
}

// The side she comes in on picks the half, and the gate's own side counts just when she is exactly
// in the middle. The first two rows give the gate a different side on purpose: at x 0.3 a Mid gate
// still yields 0.5 to 1.8, and at -0.3 a Right gate yields -1.8 to -0.5.
TEST_F(ObstaclesTest, RampWidthGateKeepsHerOnTheHalfSheEnteredOn) {
    struct Case {
        float x;
        ChangeRampWidth::PathSide_Enum gateSide;
        float min, max;
    };
    using Side = ChangeRampWidth::PathSide_Enum;
    const Case cases[] = {
        {0.3f, Side::Mid, 0.5f, 1.8f}, {-0.3f, Side::Right, -1.8f, -0.5f}, {0, Side::Left, -1.8f, -0.5f},
        {0, Side::Right, 0.5f, 1.8f},  {0, Side::Mid, -1.8f, 1.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entered at x " + std::to_string(c.x));
        TearDown();
        SetUp();
        Object* o = world->createObject("RampGate");
        o->transform().setPosition({0, 0, 5});
        auto* box = o->addComponent<BoxCollider>();
        box->isTrigger = true;
        // The gate covers z 3 to 7, so z 4 is well inside it, and by 7.5 her capsule has left.
        box->size = {3, 2, 4};
        auto* gate = o->addComponent<ChangeRampWidth>();
        gate->RampSide = c.gateSide;
        // Placed before the run starts, so the gate sees the side the row names.
        runner->transform().setPosition({c.x, 0, 0});
        run();
        while (position().z < 4) frames(1);
        EXPECT_FLOAT_EQ(runner->minWidth, c.min);
        EXPECT_FLOAT_EQ(runner->maxWidth, c.max);
        // The new limits also move her: having entered at 0.3, she must by now be at 0.5 or more.
        EXPECT_GE(position().x, c.min);
        EXPECT_LE(position().x, c.max);
        while (position().z < 7.5f) frames(1);
        EXPECT_FLOAT_EQ(runner->minWidth, -1.5f) << "her own RampWidth back on leaving";
        EXPECT_FLOAT_EQ(runner->maxWidth, 1.5f);
    }
}

TEST_F(ObstaclesTest, GuestStartsWalkingWhenSheIsNearAndKnocksHerOver) {
    struct Case {
        float z;
        bool walks;
    };
    // She stays at the start, so z is her distance from the guest. The two rows lie on either side
    // of 7 units.
    for (const Case& c : {Case{6.9f, true}, Case{7.1f, false}}) {
        SCOPED_TRACE("guest at z " + std::to_string(c.z));
        TearDown();
        SetUp();
        world->beginConstruction();
        Object* o = world->createObject("Guest");
        o->transform().setPosition({0, 0, c.z});
        // Turned to face her, so walking forward takes the guest towards negative z.
        o->transform().setLocalEulerAngles({0, 180, 0});
        auto* rb = o->addComponent<Rigidbody>();
        rb->useGravity = false;
        rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
        auto* box = o->addComponent<BoxCollider>();
        // A trigger, so the guest can walk on through her after the hit.
        box->isTrigger = true;
        box->size = {0.6f, 1.8f, 0.4f};
        box->center = {0, 0.9f, 0};
        auto* anim = o->addComponent<Animator>();
        anim->controller = guest.get();
        auto* hurdle = o->addComponent<HurdlePlayer>();
        // Added to the score on contact: 5 becomes 3.
        hurdle->Score = -2;
        hurdle->MoveSpeed = 3;
        world->endConstruction();
        gm->score = 5;
        frames(2);
        // The arms count in full even for a guest that is still waiting.
        EXPECT_FLOAT_EQ(anim->getLayerWeight(1), 1.0f);
        EXPECT_EQ(hurdle->CanMove, c.walks);
        if (!c.walks) {
            // run() was not called, so a second passes with the distance still at 7.1.
            frames(kPerSecond);
            EXPECT_NEAR(o->transform().position().z, c.z, 1e-4f) << "waits while she is far";
            continue;
        }
        EXPECT_TRUE(anim->isInState(0, "Walking"));
        EXPECT_TRUE(anim->isInState(1, "Walking"));
        // The guest destroys itself later. This reference turns false then, while the plain
        // pointer o would dangle.
        Ref<Object> guestRef(o);
        // Starts at 2 for the two frames already stepped above. The total is needed to hit the
        // ten-second mark exactly.
        int walked = 2;  // frames since it started walking, the first included
        // Stops at the hit, or once the guest has passed her without one. The guest covers 6.4
        // units to contact at 3 a second, so the hit comes after a little over two seconds.
        for (; !runner->isFalling && o->transform().position().z > -1; ++walked) frames(1);
        EXPECT_TRUE(runner->isFalling) << "knocked over";
        EXPECT_FLOAT_EQ(gm->score, 3.0f);
        frames(3 * kPerSecond);
        walked += 3 * kPerSecond;
        EXPECT_LT(o->transform().position().z, -1.0f) << "walks on past her";
        // Brings the total to 498 frames, two short of ten seconds. The four frames below then
        // carry it to 502, so the moment of removal is pinned to within a few frames.
        frames(10 * kPerSecond - walked - 2);
        EXPECT_TRUE(guestRef);
        frames(4);
        EXPECT_FALSE(guestRef) << "gone 10 s after it started walking";
    }
}

TEST_F(ObstaclesTest, CinematicGlassRebuildsForEveryTakeAndBreaksOnCue) {
    Object* o = world->createObject("CinemaGlass");
    o->addComponent<MeshRenderer>();
    auto* glassAnim = o->addComponent<BreakableGlass_Anim>();
    glassAnim->Prefeb = shards;
    // Here Reset builds the shattered copy on call, so a scene can be played again with whole
    // glass.
    glassAnim->Reset();
    frames(1);
    // Held apart from the component, which points to a new copy after the next Reset.
    Ref<Object> firstCopy = glassAnim->BrakeAbleParent;
    ASSERT_TRUE(firstCopy);
    EXPECT_FALSE(firstCopy->activeSelf());
    glassAnim->Reset();
    EXPECT_TRUE(firstCopy) << "an earlier copy is left alone";
    EXPECT_NE(glassAnim->BrakeAbleParent.get(), firstCopy.get());
    // Two and not four: the list is emptied before the new shards go in.
    ASSERT_EQ(glassAnim->BreakAbleParts.size(), 2u) << "only the new copy's shards";

    glassAnim->Breaked();
    EXPECT_TRUE(glassAnim->side);
    EXPECT_TRUE(glassAnim->BrakeAbleParent->activeSelf());
    // The intact pane is hidden as its shattered copy appears, otherwise both would be drawn in
    // the same place.
    EXPECT_FALSE(o->getComponent<Renderer>()->enabled());
    EXPECT_EQ(plays("Sounds/GlassBreak"), 1);
    // Keeps hold of one shard so that its removal can be seen a second after the break.
    Ref<Transform> shard = glassAnim->BreakAbleParts[0];
    frames(kPerSecond + 1);
    EXPECT_FALSE(shard);

    // Swaps the intact pane for the shards without the rest of what Breaked does, so the count
    // stays at one.
    glassAnim->SwitchSide(true);
    EXPECT_EQ(plays("Sounds/GlassBreak"), 1) << "switching alone makes no sound";
}

// Counts how often its creation step has run.
class CreationProbe : public Component {
public:
    int awakes = 0;
    void awake() override { ++awakes; }
};

TEST_F(ObstaclesTest, LevelBuildingPieces) {
    // ReplaceRamp: the object runs its creation step, then is hidden.
    world->beginConstruction();
    Object* piece = world->createObject("Piece");
    // Starts switched off. The one awake counted right after construction is therefore put down to
    // ReplaceRamp, which hides the piece again within a frame.
    piece->setActive(false);
    auto* probe = piece->addComponent<CreationProbe>();
    world->createObject("Replacer")->addComponent<ReplaceRamp>()->ObjtoReplace = piece;
    world->endConstruction();
    EXPECT_EQ(probe->awakes, 1);
    frames(1);
    EXPECT_FALSE(piece->activeSelf());

    // DestiCheck hides its objects on low-end devices only.
    for (bool lowEnd : {false, true}) {
        // Set before the check is created, so the value is there whenever the component reads it.
        Splash::LowEnd = lowEnd;
        Object* decor = world->createObject("Decor");
        world->createObject("Check")->addComponent<DestiCheck>()->FalseObjs.emplace_back(decor);
        frames(1);
        EXPECT_EQ(decor->activeSelf(), !lowEnd);
    }
    // A static that outlives the test. Left at true, it would make later tests run as if on a
    // low-end device.
    Splash::LowEnd = false;

    // The monster volume hands over to the fight.
    std::string logged;
    world->log().addListener([&](const LogLine& l) { logged += l.text + "\n"; });
    Object* volume = world->createObject("MonsterFight");
    volume->transform().setPosition({0, 0, 2});
    auto* box = volume->addComponent<BoxCollider>();
    box->isTrigger = true;
    // Covers z 1.5 to 2.5, so by z 3 she has passed through it.
    box->size = {3, 2, 1};
    Object* fightPoint = world->createObject("FightPoint");
    fightPoint->transform().setPosition({0, 0, 5});
    volume->addComponent<MonsterFightObj>()->FightPoint = &fightPoint->transform();
    run();
    while (position().z < 3) frames(1);
    EXPECT_FALSE(gm->GamePlayScreen->activeSelf());
    // The log line is the evidence that the fight began; the hidden HUD alone could have other
    // causes.
    EXPECT_NE(logged.find("Fat Level : "), std::string::npos) << "the chase fight starts";
}

// Solid colliders do not hold a body up, so a floor with a pool names how deep its bottom lies and
// the fall stops her there, standing in the water until the run goes on; a floor without one lets
// her drop out of sight, and a revive puts her back on the carpet either way.
TEST_F(ObstaclesTest, AFallThroughAFloorWithAPoolEndsOnThePoolsBottom) {
    // A depth of 0 stands for a floor without a pool.
    for (float depth : {2.65f, 0.0f}) {
        SCOPED_TRACE("PoolDepth " + std::to_string(depth));
        TearDown();
        SetUp();
        BreakableGlass* floor = glass(5, false);
        // Set after glass() has already run a frame, so the depth has to be read when she falls
        // and not when the component starts.
        floor->PoolDepth = depth;
        setFat(1.0f);
        run();
        for (int i = 0; i < 2 * kPerSecond && !runner->isFalling; ++i) frames(1);
        ASSERT_TRUE(runner->isFalling);
        // Her height as the fall begins; the pool's bottom is measured down from here.
        float fellAt = position().y;
        frames(2 * kPerSecond);
        if (depth > 0) {
            // An exact stop: 2.65 below the starting height, without sinking in or bouncing.
            EXPECT_FLOAT_EQ(position().y, fellAt - depth) << "standing on the bottom, not below it";
            EXPECT_EQ(body->velocity(), Vec3{});
            frames(kPerSecond / 2);
            EXPECT_FLOAT_EQ(position().y, fellAt - depth) << "and she stays there";
        } else {
            EXPECT_LT(position().y, fellAt - 10) << "nothing below to stop her";
        }
        // Has to undo either ending, a rest on the bottom or a drop that is still going on.
        runner->ResetAgain();
        frames(2);
        EXPECT_EQ(position().y, 0) << "back on the carpet";
        EXPECT_FALSE(runner->isFalling);
    }
}

// The floor tells the fall camera how far its opening reaches ahead of her, so the camera is
// drawn in only when she breaks through near the opening's far end.
TEST_F(ObstaclesTest, TheFallCameraSeesHerPastTheRimOfTheOpeningAhead) {
    // The camera's place and angle relative to the runner, from which the framing starts.
    const fall::Pose design{{0.6f, 4.4f, 1.9f}, Quat::euler({58, -162.5f, 0})};
    struct Case {
        float fat;  // the heavier, the sooner she breaks through
        bool drawnIn;
    };
    const float length = 4;
    for (Case c : {Case{1.0f, false}, Case{0.8f, true}}) {
        SCOPED_TRACE("FatLevel " + std::to_string(c.fat));
        TearDown();
        SetUp();
        // Posed before the fall, because breaking through is what moves the camera away from this
        // design.
        dieCamera->transform().setLocalPosition(design.position);
        dieCamera->transform().setLocalRotation(design.rotation);
        BreakableGlass* floor = glass(5, false);
        floor->PoolDepth = 2.65f;
        // Gives the floor an opening as long as its pane, so the opening ends at z 7.
        floor->object().addComponent<TrackGap>()->Size = {3, length};
        setFat(c.fat);
        run();
        for (int i = 0; i < 2 * kPerSecond && !runner->isFalling; ++i) frames(1);
        ASSERT_TRUE(runner->isFalling);
        // What is left of the opening in front of her. Breaking through at z 5 would leave 2
        // units.
        float ahead = 5 + length / 2 - position().z;
        // Expects the same framing function with the same depth and distance, so this checks what
        // the floor passes on. The last expectation checks when the result departs from the
        // design.
        fall::Pose want = fall::framing(design, 2.65f, ahead);
        const Transform& cam = dieCamera->transform();
        EXPECT_NEAR((cam.localPosition() - want.position).length(), 0, 1e-5f);
        // A quaternion and its negative are the same rotation, so the size of the dot product is
        // compared and not its sign.
        EXPECT_NEAR(std::fabs(dot(cam.localRotation(), want.rotation)), 1, 1e-5f);
        EXPECT_EQ(want.position != design.position, c.drawnIn) << "she fell " << ahead << " before the opening's end";
    }
}

}  // namespace
