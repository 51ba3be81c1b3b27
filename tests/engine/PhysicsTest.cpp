// Bodies and shapes: how a body moves in a step, which shapes overlap, and what content writes
// for them.
#include "engine/Physics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/PlainContext.h"
#include "engine/World.h"
#include "tests/support/EngineChecks.h"

using namespace engine;
using test_support::near;

namespace {

// Five steps of 0.02 s make 0.1 s, so the speed must be 9.81 * 0.1 = 0.981 downwards.
TEST(PhysicsBody, GravityIntegratesVelocityThenPosition) {
    World world;
    Object* o = world.createObject("Falling");
    o->transform().setPosition({0, 10, 0});
    auto* body = o->addComponent<Rigidbody>();
    for (int i = 0; i < 5; ++i) world.step(0.02f);
    // Velocity first, then position: after n steps y = y0 - g dt^2 n(n+1)/2.
    EXPECT_TRUE(near(body->velocity(), {0, -9.81f * 0.1f, 0}, 1e-4f));
    // The fall is 9.81 * 0.0004 * 15 = 0.0589. Moving before updating the velocity would sum 0 to
    // 4 instead of 1 to 5 and give only 0.0392, well outside the tolerance.
    EXPECT_TRUE(near(o->transform().position(), {0, 10 - 9.81f * 0.0004f * 15, 0}, 1e-4f));

    // Gravity is changed on the running system and must count in the very next step. With the
    // velocity cleared first, one step gives 5 * 0.02 = 0.1 along z.
    world.system<PhysicsSystem>().gravity = {0, 0, 5};
    body->setVelocity({});
    world.step(0.02f);
    EXPECT_TRUE(near(body->velocity(), {0, 0, 0.1f}, 1e-4f));
}

// Each case runs ten steps of 0.02 s, so a free body covers 0.2 of its velocity: {1, 2, 3} leads
// to {0.2, 0.4, 0.6}, and a spin of 90 degrees per second turns it by 18 degrees.
TEST(PhysicsBody, KinematicFlagAndConstraintsDecideWhatMoves) {
    struct Case {
        const char* name;
        bool kinematic;
        bool gravity;
        RigidbodyConstraints constraints;
        Vec3 velocity, angularVelocity;
        // The expected velocity is listed apart from the position because the two can differ: a
        // kinematic body stays put but keeps its velocity, while a frozen axis loses its velocity,
        // including what gravity would add.
        Vec3 position, finalVelocity;
        float yawDegrees;
    };
    using RC = RigidbodyConstraints;
    // In the two rows with a frozen y, gravity is on, so a freeze that only held the position
    // would show up as a growing downward velocity.
    const Case cases[] = {
        {"free", false, false, RC::None, {1, 2, 3}, {0, 90, 0}, {0.2f, 0.4f, 0.6f}, {1, 2, 3}, 18},
        {"kinematic ignores velocity and gravity", true, true, RC::None, {1, 2, 3}, {0, 90, 0}, {}, {1, 2, 3}, 0},
        {"runner: position y frozen under gravity",
         false,
         true,
         RC::FreezePositionY,
         {1, 2, 3},
         {},
         {0.2f, 0, 0.6f},
         {1, 0, 3},
         0},
        {"position y and rotation z frozen",
         false,
         true,
         RC::FreezePositionY | RC::FreezeRotationZ,
         {0, 0, 1},
         {0, 0, 90},
         {0, 0, 0.2f},
         {0, 0, 1},
         0},
        {"rotation x frozen leaves yaw", false, false, RC::FreezeRotationX, {}, {45, 90, 0}, {}, {}, 18},
        {"everything frozen", false, true, RC::FreezeAll, {1, 2, 3}, {0, 90, 0}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Object* o = world.createObject("Body");
        auto* body = o->addComponent<Rigidbody>();
        body->isKinematic = c.kinematic;
        body->useGravity = c.gravity;
        body->constraints = c.constraints;
        // Any angular drag would slow the spin and leave the yaw short of 18 degrees.
        body->angularDrag = 0;
        body->setVelocity(c.velocity);
        body->setAngularVelocity(c.angularVelocity);
        for (int i = 0; i < 10; ++i) world.step(0.02f);
        EXPECT_TRUE(near(o->transform().position(), c.position, 1e-4f));
        EXPECT_TRUE(near(body->velocity(), c.finalVelocity, 1e-4f));
        // Only yaw is expected in every case, so a pitch that leaks past a frozen x axis, 45 * 0.2
        // = 9 degrees, fails the check.
        Quat expectedRotation = Quat::euler({0, c.yawDegrees, 0});
        EXPECT_LT(angleBetween(o->transform().rotation(), expectedRotation), 0.01f);
    }
}

// The kinematic flag and the constraints are changed between two steps, and each step must go by
// their present values. The first step proves that both bodies are held, the second that both
// fall.
TEST(PhysicsBody, ReleasedShardFallsAndClearedConstraintsLetHerDrop) {
    World world;
    Object* shard = world.createObject("Shard");
    auto* shardBody = shard->addComponent<Rigidbody>();
    shardBody->isKinematic = true;
    Object* bride = world.createObject("Bride");
    auto* brideBody = bride->addComponent<Rigidbody>();
    brideBody->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    world.step(0.02f);
    // The comparison is exact because a held body must not move at all, not even by a rounding
    // error.
    EXPECT_EQ(shard->transform().position().y, 0.0f);
    EXPECT_EQ(bride->transform().position().y, 0.0f);

    shardBody->isKinematic = false;
    brideBody->constraints = RigidbodyConstraints::None;
    world.step(0.02f);
    EXPECT_LT(shard->transform().position().y, 0.0f);
    EXPECT_LT(bride->transform().position().y, 0.0f);
}

// A push of 10 on mass 2 gives 10 / 2 * 0.02 = 0.1 as a force, 0.2 as an acceleration, 5 as an
// impulse and 10 as a velocity change. Mass 2 and the short step keep the four results apart.
TEST(PhysicsBody, ForceModesScaleByMassAndTimeAsNamed) {
    struct Case {
        ForceMode mode;
        float afterOneStep;  // velocity x after a push of 10 on a body of mass 2 and one 0.02 s step
    };
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        World world;
        Object* o = world.createObject("Body");
        auto* body = o->addComponent<Rigidbody>();
        // Gravity is switched off so that the push is the only thing that can change the velocity.
        body->useGravity = false;
        body->mass = 2;
        body->addForce({10, 0, 0}, c.mode);
        world.step(0.02f);
        EXPECT_NEAR(body->velocity().x, c.afterOneStep, 1e-5f);
        world.step(0.02f);
        // The velocity must neither grow, which would mean the push was applied again, nor shrink.
        EXPECT_NEAR(body->velocity().x, c.afterOneStep, 1e-5f) << "a push lasts one step";

        // Once kinematic, the body keeps the velocity it had, and the new push must not add to it.
        body->isKinematic = true;
        body->addForce({10, 0, 0}, c.mode);
        world.step(0.02f);
        EXPECT_NEAR(body->velocity().x, c.afterOneStep, 1e-5f) << "kinematic bodies take no pushes";
    }
}

// The move waits for the step, and in that step it takes the place of the velocity's own travel: z
// is still 0 after the first step and reaches 10 * 0.02 = 0.2 only after the second.
TEST(PhysicsBody, MovePositionLandsInTheNextStep) {
    World world;
    Object* o = world.createObject("Body");
    auto* body = o->addComponent<Rigidbody>();
    body->useGravity = false;
    body->setVelocity({0, 0, 10});
    body->movePosition({3, 0, 0});
    EXPECT_EQ(o->transform().position(), Vec3{});
    world.step(0.02f);
    EXPECT_TRUE(near(o->transform().position(), {3, 0, 0}, 1e-4f));
    world.step(0.02f);
    EXPECT_TRUE(near(o->transform().position(), {3, 0, 0.2f}, 1e-4f));
}

// Overlap of two shapes placed in the world, checked both ways round.
TEST(PhysicsShapes, OverlapTable) {
    // One shape as the table describes it. The fields after position have defaults, so a row only
    // spells out rotation, parent scale or centre where they matter.
    struct Shape {
        char kind;  // 'b' box (dims = size), 's' sphere (dims.x = radius), 'c' capsule (radius, height, direction)
        Vec3 dims;
        Vec3 position;
        Vec3 euler{};
        // The scale sits on a parent object, so the shape has to take it from the hierarchy and
        // not from its own transform alone.
        Vec3 parentScale = Vec3::one();
        Vec3 center{};
    };
    struct Case {
        const char* name;
        Shape a, b;
        bool overlap;
    };
    const Vec3 cube{1, 1, 1};
    // Most rows come in pairs just either side of contact. A box at x = 1 has its face at 0.5,
    // which a sphere of radius 0.5 at the origin just reaches, and touching counts as overlap;
    // moved back by 0.02 it misses. Turned by 45 degrees, the cube's corner reaches 0.707: a
    // sphere at 1.15 comes in to 0.65 and hits, one at 1.25 stops at 0.75 and misses.
    const Case cases[] = {
        {"sphere touching box face", {'s', {0.5f, 0, 0}, {0, 0, 0}}, {'b', cube, {1, 0, 0}}, true},
        {"sphere short of box face", {'s', {0.5f, 0, 0}, {-0.02f, 0, 0}}, {'b', cube, {1, 0, 0}}, false},
        {"sphere beside box corner, bounds overlap", {'s', {0.5f, 0, 0}, {0.9f, 0.9f, 0}}, {'b', cube, {}}, false},
        {"sphere reaching rotated box corner", {'s', {0.5f, 0, 0}, {1.15f, 0, 0}}, {'b', cube, {}, {0, 45, 0}}, true},
        {"sphere short of rotated box corner", {'s', {0.5f, 0, 0}, {1.25f, 0, 0}}, {'b', cube, {}, {0, 45, 0}}, false},
        {"box offset by its centre",
         {'s', {0.5f, 0, 0}, {0, 0, 2.6f}},
         {'b', cube, {}, {}, Vec3::one(), {0, 0, 2}},
         true},
        {"spheres touching", {'s', {0.5f, 0, 0}, {}}, {'s', {0.25f, 0, 0}, {0.75f, 0, 0}}, true},
        {"capsule turned onto x reaches along x",
         {'c', {0.25f, 2, 1}, {}, {0, 0, 90}},
         {'s', {0.25f, 0, 0}, {1.2f, 0, 0}},
         true},
        {"capsule turned onto x ends before",
         {'c', {0.25f, 2, 1}, {}, {0, 0, 90}},
         {'s', {0.25f, 0, 0}, {1.4f, 0, 0}},
         false},
        {"capsule turned onto x no longer reaches up",
         {'c', {0.25f, 2, 1}, {}, {0, 0, 90}},
         {'s', {0.25f, 0, 0}, {0, 0.6f, 0}},
         false},
        {"capsule along z by direction", {'c', {0.25f, 2, 2}, {}}, {'s', {0.25f, 0, 0}, {0, 0, 1.2f}}, true},
        {"capsule under box", {'c', {0.25f, 2, 0}, {}}, {'b', {0.5f, 0.5f, 0.5f}, {0, 0.45f, 0}}, true},
        {"capsule below box", {'c', {0.25f, 2, 0}, {}}, {'b', {0.5f, 0.5f, 0.5f}, {0, 0.6f, 0}}, false},
        {"capsule under the edge of a tilted box",
         {'c', {0.25f, 2, 0}, {}},
         {'b', cube, {0, 0.9f, 0}, {45, 0, 0}},
         true},
        {"capsule cap against box corner", {'c', {0.25f, 2, 0}, {}}, {'b', cube, {1.4f, 0.6f, 0}}, true},
        {"capsule cap clear of box corner, bounds overlap",
         {'c', {0.25f, 2, 0}, {}},
         {'b', cube, {1.45f, 0.7f, 0}},
         false},
        {"capsules crossing", {'c', {0.25f, 2, 0}, {}}, {'c', {0.25f, 2, 2}, {0, 0.45f, 0}}, true},
        {"capsules crossing apart", {'c', {0.25f, 2, 0}, {}}, {'c', {0.25f, 2, 2}, {0, 0.55f, 0}}, false},
        {"box corner into box face", {'b', cube, {}}, {'b', cube, {1.2f, 0, 0}, {0, 0, 45}}, true},
        {"box corner short of box face", {'b', cube, {}}, {'b', cube, {1.25f, 0, 0}, {0, 0, 45}}, false},
        // Crossed edges: no face axis separates these, only the axis across both edges.
        {"box edges crossing apart", {'b', cube, {}, {0, 0, 45}}, {'b', cube, {0, 1.5f, 0}, {45, 0, 0}}, false},
        {"box edges crossing", {'b', cube, {}, {0, 0, 45}}, {'b', cube, {0, 1.4f, 0}, {45, 0, 0}}, true},
        {"box grown by its parent", {'s', {0.5f, 0, 0}, {1.4f, 0, 0}}, {'b', cube, {}, {}, {2, 2, 2}}, true},
        {"sphere grown by its parent's largest axis",
         {'s', {0.5f, 0, 0}, {}, {}, {1, 3, 1}},
         {'b', cube, {1.9f, 0, 0}},
         true},
        {"capsule stretched by its parent",
         {'c', {0.25f, 2, 1}, {}, {}, {1, 2, 1}},
         {'s', {0.25f, 0, 0}, {0, 2.2f, 0}},
         true},
    };
    // All cases share one world that is never stepped, so the overlap test must work from the
    // transforms as they stand. Shapes of earlier cases stay behind but do not matter, since only
    // two colliders are compared.
    World world;
    // Builds a scaled parent with the shape's object below it and returns the collider with its
    // dimensions filled in.
    auto build = [&](const Shape& s) -> Collider* {
        Object* parent = world.createObject("Parent");
        parent->transform().setLocalScale(s.parentScale);
        Object* o = world.createObject("Shape", parent);
        // The position is set in world space after parenting, so the parent's scale changes the
        // size of the shape but not where it stands.
        o->transform().setPosition(s.position);
        o->transform().setEulerAngles(s.euler);
        Collider* c = nullptr;
        if (s.kind == 'b') {
            auto* box = o->addComponent<BoxCollider>();
            // The crossing edges depend on this size: each unit cube turned by 45 degrees reaches
            // 0.707 along y, 1.414 together, so centres 1.5 apart are clear and 1.4 apart overlap.
            box->size = s.dims;
            c = box;
        } else if (s.kind == 's') {
            auto* sphere = o->addComponent<SphereCollider>();
            // A sphere takes the largest axis of the scale: under {1, 3, 1} the radius 0.5 becomes
            // 1.5, which passes the box face at 1.9 - 0.5 = 1.4.
            sphere->radius = s.dims.x;
            c = sphere;
        } else {
            auto* capsule = o->addComponent<CapsuleCollider>();
            capsule->radius = s.dims.x;
            // The height includes both round caps, so a capsule of height 2 ends 1 from its
            // centre. Turned onto x it meets a sphere that begins at 1.2 - 0.25 = 0.95 and misses
            // one that begins at 1.15.
            capsule->height = s.dims.y;
            // The axis number travels in a float field of the table; 0, 1 and 2 stand for x, y and
            // z.
            capsule->direction = static_cast<int>(s.dims.z);
            c = capsule;
        }
        // The centre shifts the shape away from its object: with {0, 0, 2} the unit box spans z
        // from 1.5 to 2.5, and the sphere at 2.6 reaches in to 2.1.
        c->center = s.center;
        return c;
    };
    for (const Case& c : cases) {
        Collider* a = build(c.a);
        Collider* b = build(c.b);
        EXPECT_EQ(a->overlaps(*b), c.overlap) << c.name;
        // The result must not depend on which shape asks, although the two calls start from
        // different collider types.
        EXPECT_EQ(b->overlaps(*a), c.overlap) << c.name << " (reversed)";
    }
}

// Keeps every reported error as "path: reason" in a list, so a test can check whether reading went
// well and how many complaints there were.
class RecordingContext : public PlainContext {
public:
    std::vector<std::string> errors;
    void error(const std::string& reason) override { errors.push_back(fieldPathText() + ": " + reason); }
};

TEST(PhysicsReflect, ConstraintsReadFromNamesOrMask) {
    using RC = RigidbodyConstraints;
    // One input, the value expected afterwards and whether an error must be reported.
    struct Case {
        Json json;
        RC expected;
        bool error;
    };
    // Names in an array, a single name and a number used as a mask are all accepted, and an empty
    // array means no constraints. A single unknown name spoils the whole list: the valid
    // FreezePositionY beside it is not applied either.
    const Case cases[] = {
        {Json::array({"FreezePositionY", "FreezeRotation"}), RC::FreezePositionY | RC::FreezeRotation, false},
        {"FreezeAll", RC::FreezeAll, false},
        {Json::array(), RC::None, false},
        {4 | 64, RC::FreezePositionY | RC::FreezeRotationZ, false},
        {Json::array({"FreezePositionY", "FreezeSideways"}), RC::FreezePositionX, true},
        {1, RC::FreezePositionX, true},
        {true, RC::FreezePositionX, true},
    };
    for (const Case& c : cases) {
        RecordingContext ctx;
        // The value starts as something no good row yields, so a failed read can be seen to leave
        // the old value untouched.
        RC value = RC::FreezePositionX;
        Codec<RC>::read(c.json, value, ctx);
        EXPECT_EQ(value, c.expected) << c.json.dump();
        EXPECT_EQ(ctx.errors.empty(), !c.error) << c.json.dump();
    }
    RecordingContext ctx;
    // Writing uses the combined name where all three axes are set, and its order is fixed by the
    // writer, not by the order in which the flags were joined.
    EXPECT_EQ(Codec<RC>::write(RC::FreezePositionY | RC::FreezeRotation, ctx),
              Json::array({"FreezeRotation", "FreezePositionY"}));
    EXPECT_EQ(Codec<RC>::write(RC::FreezeAll, ctx), Json::array({"FreezeAll"}));
}

TEST(PhysicsReflect, RegisteredTypesReadTheirDesignerFields) {
    TypeRegistry types;
    registerPhysicsTypes(types);
    RecordingContext ctx;
    // Owns the components for the whole test. The pointers handed out stay valid as the vector
    // grows, because only the unique_ptrs move.
    std::vector<std::unique_ptr<Component>> made;
    // Creates a component by its registered name and fills it from JSON. An unregistered name
    // gives null, which the casts pass on to the assertions below.
    auto read = [&](const char* type, const char* json) -> Component* {
        made.push_back(types.create(type));
        if (!made.back()) return nullptr;
        readFields(*made.back(), Json::parse(json), ctx);
        return made.back().get();
    };
    // The cast also proves that the name is registered for the right class, as a wrong type would
    // come out null.
    auto* body = dynamic_cast<Rigidbody*>(read("Rigidbody",
                                               R"({"mass": 55, "drag": 0.5, "useGravity": false, "isKinematic": true,
                                                   "constraints": ["FreezePositionY", "FreezeRotation"]})"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass, 55);
    EXPECT_EQ(body->drag, 0.5f);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);

    auto* capsule = dynamic_cast<CapsuleCollider*>(
        read("CapsuleCollider", R"({"isTrigger": true, "center": [0, 0.8, 0], "radius": 0.3, "height": 1.0,
                                    "direction": 2})"));
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_EQ(capsule->center, (Vec3{0, 0.8f, 0}));
    // Exact comparison works because narrowing the parsed 0.3 to float gives the same value as the
    // literal 0.3f.
    EXPECT_EQ(capsule->radius, 0.3f);
    EXPECT_EQ(capsule->height, 1.0f);
    EXPECT_EQ(capsule->direction, 2);

    auto* box = dynamic_cast<BoxCollider*>(read("BoxCollider", R"({"size": [0.8, 1.0, 0.4]})"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, (Vec3{0.8f, 1.0f, 0.4f}));
    auto* sphere = dynamic_cast<SphereCollider*>(read("SphereCollider", R"({"radius": 2})"));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->radius, 2.0f);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();

    // Valid axes are 0 to 2. The list was empty until now, so a count of one shows that this bad
    // direction was reported exactly once.
    read("CapsuleCollider", R"({"direction": 3})");
    EXPECT_EQ(ctx.errors.size(), 1u);
}

}  // namespace
