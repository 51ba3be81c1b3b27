// Meshes cut for their size on screen: a far or small shape gets fewer triangles but keeps its
// outline within a fraction of a pixel and its bounds, a near one is cut exactly as at full detail,
// and only closed shells wound the way the view shows as front faces have their backs left out.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Camera.h"
#include "engine/World.h"
#include "window/Mat4.h"
#include "window/MeshBuilder.h"
#include "window/RecipeBuilder.h"

using namespace engine;
using namespace window;

namespace {

// The smallest box round the vertices. It starts inside out, and stays so for a mesh without
// vertices.
Bounds extent(const MeshData& d) {
    Bounds b{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (int i = 0; i < d.vertexCount(); ++i) {
        Vec3 p = d.position(i);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

// How far a circle of `pixels` radius cut into `n` segments lies inside its chords, in pixels.
double sagitta(double pixels, int n) { return pixels * (1 - std::cos(kPi / n)); }

// A mesh asset of a primitive shape (assets stay where they are made: parts point at them).
struct Primitive : Mesh {
    // Only the kind and size are set; the recipe stays empty, so the shape is built as a
    // primitive.
    Primitive(PrimitiveKind kind, Vec3 extent) {
        primitive = kind;
        size = extent;
    }
};

// A gown with lace dots round its hem: the kind of assembly whose small round parts cost most.
struct Gown {
    // The assembly's parts hold pointers to these two members, so a Gown has to stay where it was
    // made: a copy's parts would still point into the first one.
    Primitive dot{PrimitiveKind::Sphere, {0.05f, 0.05f, 0.03f}};
    Mesh skirt, whole;
    Gown() {
        // The profile's points are radius and height. It begins and ends at radius 0, so the
        // turned shape closes itself at both ends without caps.
        skirt.recipe = {.kind = RecipeKind::Lathe,
                        .profile = {{0, -0.5f}, {0.4f, -0.5f}, {0.2f, 0.3f}, {0.1f, 0.5f}, {0, 0.5f}},
                        .segments = 36};
        whole.recipe.kind = RecipeKind::Assembly;
        whole.recipe.parts = {{.name = "Skirt", .mesh = &skirt}};
        // Eight dots, 45 degrees apart, sit on a ring of radius 0.4 just above the hem at height
        // -0.5. They use material 1, so the assembly has more than one material slot to keep when
        // it is cut.
        for (int i = 0; i < 8; ++i) {
            float a = static_cast<float>(i) * kPi / 4;
            whole.recipe.parts.push_back({.name = "Dot",
                                          .mesh = &dot,
                                          .position = {0.4f * std::cos(a), -0.45f, 0.4f * std::sin(a)},
                                          .material = 1});
        }
    }
};

}  // namespace

// segments() takes a radius in the mesh's units, the recipe's own count and the least count
// allowed. The count must be the smallest whose chords stay within the tolerance, held between
// those two limits.
TEST(MeshDetail, RoundShapesGetTheFewestSegmentsThatKeepTheirOutline) {
    const float tolerance = Detail::kTolerance;
    EXPECT_EQ(Detail{}.segments(0.5f, 20, 6), 20) << "full detail is the recipe's own";
    for (float pixels : {0.2f, 1.0f, 3.0f, 8.0f, 20.0f, 60.0f, 200.0f, 5000.0f}) {
        SCOPED_TRACE(pixels);
        // Detail holds pixels per unit, so 60 pixels over a radius of 0.5 is 120 pixels a unit.
        Detail detail{pixels / 0.5f};  // a radius of 0.5 units spans `pixels`
        int n = detail.segments(0.5f, 128, 6);
        EXPECT_GE(n, 6);
        EXPECT_LE(n, 128);
        // At either limit the count is decided by the limit and not by the tolerance, so the exact
        // check applies only between them. Together the two lines show that n is enough and that n
        // - 1 is not.
        if (n > 6 && n < 128) {
            EXPECT_LE(sagitta(pixels, n), tolerance + 1e-6) << "the outline strays past the tolerance";
            EXPECT_GT(sagitta(pixels, n - 1), tolerance) << "one segment fewer would have done";
        }
        EXPECT_LE(detail.segments(0.5f, 12, 6), 12) << "never finer than the recipe";
        EXPECT_EQ(detail.segments(0.5f, 4, 6), 4) << "a recipe coarser than the least keeps its own";
    }
    EXPECT_LE(Detail{40}.segments(0.5f, 128, 6), Detail{80}.segments(0.5f, 128, 6)) << "larger, finer";
}

// Each shape is built at full detail and then at growing sizes on screen. The full mesh sets the
// upper limit on triangles and the bounds to hold to, and the last size must give the very same
// indices.
TEST(MeshDetail, CoarserMeshesKeepTheirBoundsAndNeverOutgrowTheFullOne) {
    Gown gown;
    Mesh capsule;
    capsule.recipe = {.kind = RecipeKind::Capsule, .radius = 0.2f, .topRadius = 0.3f, .height = 1.4f, .segments = 32};
    Mesh box;
    box.recipe = {.kind = RecipeKind::RoundedBox, .size = {1, 0.5f, 0.4f}, .radius = 0.12f, .segments = 24};
    struct Case {
        const char* what;
        const Mesh* mesh;
    };
    Primitive sphere{PrimitiveKind::Sphere, {1, 1, 1}}, pill{PrimitiveKind::Capsule, {0.5f, 2, 0.5f}},
        can{PrimitiveKind::Cylinder, {0.6f, 1, 0.6f}};
    const Case cases[] = {{"sphere", &sphere},           {"capsule primitive", &pill}, {"cylinder", &can},
                          {"tapered capsule", &capsule}, {"rounded box", &box},        {"gown assembly", &gown.whole}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData full = buildMesh(*c.mesh);
        Bounds fullBox = extent(full);
        // The sizes below must stay in rising order, since each cut is compared with the one
        // before it. Zero lets the first one pass.
        size_t previous = 0;
        for (float pixelsPerUnit : {2.0f, 16.0f, 128.0f, 1024.0f, 1e6f}) {
            SCOPED_TRACE(pixelsPerUnit);
            MeshData cut = buildMesh(*c.mesh, {pixelsPerUnit});
            ASSERT_GT(cut.indices.size(), 0u);
            EXPECT_LE(cut.indices.size(), full.indices.size());
            EXPECT_GE(cut.indices.size(), previous) << "a larger size on screen gets no fewer triangles";
            previous = cut.indices.size();
            for (uint32_t i : cut.indices) ASSERT_LT(i, static_cast<uint32_t>(cut.vertexCount()));
            ASSERT_EQ(cut.subMeshes.size(), full.subMeshes.size()) << "every material slot keeps its parts";
            // Within the tolerance of the full mesh's bounds, measured in the mesh's units.
            Bounds b = extent(cut);
            // The tolerance is in pixels, so dividing by pixels per unit turns it into the mesh's
            // units: at 2 pixels a unit it is half the tolerance. The added 0.001 covers rounding
            // at large sizes, where the first term all but disappears.
            float slack = Detail::kTolerance / pixelsPerUnit + 1e-3f;
            for (auto [got, want] : {std::pair{b.min, fullBox.min}, std::pair{b.max, fullBox.max}}) {
                EXPECT_NEAR(got.x, want.x, slack);
                EXPECT_NEAR(got.y, want.y, slack);
                EXPECT_NEAR(got.z, want.z, slack);
            }
        }
        EXPECT_LT(buildMesh(*c.mesh, {2.0f}).indices.size(), full.indices.size()) << "small on screen, fewer";
        EXPECT_EQ(buildMesh(*c.mesh, {1e6f}).indices, full.indices) << "large on screen, as at full detail";
    }
}

// Leaving out back faces is invisible only if no back can ever be seen. An open shape shows its
// inner side through the gap, and one wound the wrong way would lose its fronts instead, so both
// must be turned down.
TEST(MeshDetail, OnlyClosedShellsWoundOutwardMayHaveTheirBacksLeftOut) {
    Gown gown;
    // A scale of -1 on one axis reverses the order of every triangle's corners. The assembly is
    // expected to count as closed, so the builder has to turn the mirrored part's corners back.
    Mesh mirrored;
    mirrored.recipe.kind = RecipeKind::Assembly;
    mirrored.recipe.parts = {{.name = "Left", .mesh = &gown.skirt, .scale = {-1, 1, 1}},
                             {.name = "Dot", .mesh = &gown.dot, .position = {1, 0, 0}}};
    // An open outline of two points sweeps out a sheet with two visible sides and no inside.
    Mesh ribbon;
    ribbon.recipe = {.kind = RecipeKind::Sweep,
                     .outline = {{-0.1f, 0}, {0.1f, 0}},
                     .path = {{0, 0, 0}, {0, 0.5f, 0.2f}, {0, 1, 0}},
                     .closedOutline = false};
    // The swept outline is a closed square but the path has two ends, so the shape is closed only
    // if those ends are covered.
    Mesh rail;
    rail.recipe = {.kind = RecipeKind::Sweep,
                   .outline = {{-0.05f, -0.05f}, {0.05f, -0.05f}, {0.05f, 0.05f}, {-0.05f, 0.05f}},
                   .path = {{0, 0, 0}, {0.3f, 0.2f, 0.5f}, {0.2f, 0.4f, 1}},
                   .smooth = false};
    // This profile begins at radius 0.3 and ends at 0.45, off the axis, so both ends need a flat
    // cap. The repeated point makes the sharp edge, and the zero-length step between the two must
    // not be taken for a gap.
    Mesh cup;
    cup.recipe = {.kind = RecipeKind::Lathe, .profile = {{0.3f, 0}, {0.4f, 0.6f}, {0.4f, 0.6f}, {0.45f, 1}}};
    Mesh shoe;
    shoe.recipe = {.kind = RecipeKind::Extrude,
                   .outline = {{-0.2f, -0.1f}, {0.2f, -0.1f}, {0.1f, 0.1f}, {-0.2f, 0.15f}},
                   .width = 0.15f,
                   .smooth = false};
    struct Case {
        const char* what;
        MeshData data;
        bool closed;
    };
    // Swapping two corners of each triangle reverses its winding and opens no gap, so this mesh
    // can fail only on the direction it faces.
    MeshData inside = buildPrimitive(PrimitiveKind::Sphere, {1, 1, 1});
    for (size_t t = 0; t + 2 < inside.indices.size(); t += 3) std::swap(inside.indices[t + 1], inside.indices[t + 2]);
    MeshData torn = buildPrimitive(PrimitiveKind::Box, {1, 1, 1});
    // Six indices are two triangles, which make up one side of the box.
    torn.indices.resize(torn.indices.size() - 6);  // one face gone
    // The empty mesh counts as not closed, although it has no open edge to find.
    const Case cases[] = {
        {"box", buildPrimitive(PrimitiveKind::Box, {1, 2, 3}), true},
        {"sphere", buildPrimitive(PrimitiveKind::Sphere, {1, 1, 1}), true},
        {"capsule", buildPrimitive(PrimitiveKind::Capsule, {0.5f, 2, 0.5f}), true},
        {"cylinder", buildPrimitive(PrimitiveKind::Cylinder, {1, 1, 1}), true},
        {"coarse sphere", buildPrimitive(PrimitiveKind::Sphere, {1, 1, 1}, {4}), true},
        {"lathe closed at its ends", buildMesh(gown.skirt), true},
        {"lathe with flat caps and a sharp edge", buildMesh(cup), true},
        {"extruded outline", buildMesh(shoe), true},
        {"outline swept along a path", buildMesh(rail), true},
        {"assembly of closed parts", buildMesh(gown.whole), true},
        {"assembly with a mirrored part", buildMesh(mirrored), true},
        {"plane", buildPrimitive(PrimitiveKind::Plane, {1, 1, 1}), false},
        {"quad", buildPrimitive(PrimitiveKind::Quad, {1, 1, 1}), false},
        {"open ribbon", buildMesh(ribbon), false},
        {"box without a face", torn, false},
        {"sphere wound inside out", inside, false},
        {"nothing", MeshData{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(closedOutward(c.data), c.closed) << c.what;
}

// For each triangle, the side it shows to the eye is worked out in the world and compared with the
// way its corners run on screen. The whole of each shape has to lie in front of the camera,
// because projecting a point from behind it would reverse the order.
TEST(MeshDetail, TheFrontsOfClosedShapesFaceTheCameraCounterClockwise) {
    // What OpenGL keeps when it leaves out back faces: corners running counter-clockwise on screen.
    World world;
    Object* o = world.createObject("Camera");
    auto* camera = o->addComponent<Camera>();
    o->transform().setPosition({0.3f, 1.5f, -4});
    o->transform().setEulerAngles({15, 5, 0});
    Mat4 viewProjection = Mat4::projection(*camera, 9.0f / 16) * Mat4::view(*camera);
    Vec3 eye = o->transform().position();
    Gown gown;
    for (const MeshData& d : {buildPrimitive(PrimitiveKind::Sphere, {1, 1, 1}),
                              buildPrimitive(PrimitiveKind::Box, {1, 1, 1}), buildMesh(gown.whole)}) {
        ASSERT_TRUE(closedOutward(d));
        int facing = 0;
        for (size_t t = 0; t + 2 < d.indices.size(); t += 3) {
            Vec3 a = d.position(static_cast<int>(d.indices[t])), b = d.position(static_cast<int>(d.indices[t + 1])),
                 c = d.position(static_cast<int>(d.indices[t + 2]));
            Vec3 n = cross(b - a, c - a);
            float toward = -dot(n, eye - a);  // cross points inward: negated, it faces out
            // Triangles without area, and those seen edge on, are passed over because rounding
            // alone would decide their sign. Dividing by the normal's length makes the second
            // limit a distance: the eye lies within 0.0001 units of the triangle's plane.
            if (n.length() < 1e-7f || std::fabs(toward) < 1e-4f * n.length()) continue;
            Vec3 pa = projectPoint(viewProjection, a), pb = projectPoint(viewProjection, b),
                 pc = projectPoint(viewProjection, c);
            // Twice the signed area on screen, with y upwards: positive when the corners run
            // counter-clockwise. The picture's width and height stretch it without changing the
            // sign.
            float area = (pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y);
            // The check works both ways: triangles facing the eye must run counter-clockwise and
            // those facing away clockwise.
            EXPECT_EQ(area > 0, toward > 0) << "triangle " << t / 3;
            facing += toward > 0;
        }
        // Without at least one triangle facing the eye, the loop could have skipped everything and
        // still passed.
        EXPECT_GT(facing, 0);
    }
}

// The size is the pixels a radian divided by the distance from the eye to the nearest point of the
// box, times the largest scale. Measuring to the box's nearest point and not its centre keeps the
// part closest to the eye fine enough.
TEST(MeshDetail, ASizeOnScreenFollowsDistanceScaleAndLens) {
    const Bounds unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    const Vec3 eye{0, 0, 0};
    // The scale is applied first and the move second, so the position is not scaled.
    auto at = [](Vec3 p, Vec3 s) { return Mat4::translation(p) * Mat4::scaling(s); };
    // The box reaches half a unit towards the eye: 10.5 - 0.5 = 10, and 800 / 10 = 80.
    float near = pixelsPerUnit(at({0, 0, 10.5f}, {1, 1, 1}), unit, eye, 800);
    EXPECT_NEAR(near, 80, 1e-3f) << "800 pixels a radian, 10 m to its nearest face";
    EXPECT_NEAR(pixelsPerUnit(at({0, 0, 20.5f}, {1, 1, 1}), unit, eye, 800), 40, 1e-3f) << "twice as far, half";
    // Only the height is scaled, by 3: 800 / 20 * 3 = 120.
    EXPECT_NEAR(pixelsPerUnit(at({0, 0, 20.5f}, {1, 3, 1}), unit, eye, 800), 120, 0.1f)
        << "its largest scale counts (and its box reaches nearer)";
    // The box runs from z -0.3 to 0.7 and holds the eye, so there is no distance to divide by.
    // Zero is the mark for full detail here, not a size of nothing.
    EXPECT_EQ(pixelsPerUnit(at({0, 0, 0.2f}, {1, 1, 1}), unit, eye, 800), 0) << "the eye inside it: full detail";
    // The last argument gives the pixels a unit directly, so only the scale counts: 96 * 2 = 192.
    // By distance it would have been about 18.
    EXPECT_NEAR(pixelsPerUnit(at({0, 0, 90}, {2, 2, 2}), unit, eye, 800, 96), 192, 1e-3f)
        << "orthographic: the same at any distance";
}
