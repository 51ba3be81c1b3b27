// Mesh recipes as the game reads them headless: the bounds each kind describes (scaled by the
// mesh's Size, assemblies through their parts' placements), and the problems content is told about.
#include <gtest/gtest.h>

#include "engine/Render.h"

using namespace engine;

namespace {

// Picks x, y or z by index so that a failure names the axis and the side, along with the case
// given in what.
void expectBox(const Bounds& b, Vec3 lo, Vec3 hi, const std::string& what) {
    for (int i = 0; i < 3; ++i) {
        float got[2] = {i == 0 ? b.min.x : i == 1 ? b.min.y : b.min.z, i == 0 ? b.max.x : i == 1 ? b.max.y : b.max.z};
        float want[2] = {i == 0 ? lo.x : i == 1 ? lo.y : lo.z, i == 0 ? hi.x : i == 1 ? hi.y : hi.z};
        EXPECT_NEAR(got[0], want[0], 1e-4f) << what << " min axis " << i;
        EXPECT_NEAR(got[1], want[1], 1e-4f) << what << " max axis " << i;
    }
}

}  // namespace

TEST(MeshRecipe, EachKindDescribesItsBoundsScaledByTheMeshSize) {
    struct Case {
        const char* what;
        MeshRecipe recipe;
        Vec3 size, lo, hi;
    };
    std::vector<Case> cases;
    // The widest profile radius, 0.4, sets x and z on both sides, even though the profile narrows
    // to 0.2 at the top; its second coordinate gives the height.
    cases.push_back({"lathe",
                     {.kind = RecipeKind::Lathe, .profile = {{0, 0}, {0.4f, 0.1f}, {0.2f, 1}}},
                     Vec3::one(),
                     {-0.4f, 0, -0.4f},
                     {0.4f, 1, 0.4f}});
    // The mesh size multiplies each axis separately: radius 0.5 becomes 1 along x and stays 0.5
    // along z, and height 1 becomes 3.
    cases.push_back({"lathe scaled",
                     {.kind = RecipeKind::Lathe, .profile = {{0, 0}, {0.5f, 1}}},
                     {2, 3, 1},
                     {-1, 0, -0.5f},
                     {1, 3, 0.5f}});
    // The outline's first coordinate runs along z and its second along y, while the width is split
    // evenly around x = 0: 0.1 gives -0.05 to 0.05.
    cases.push_back({"extrude",
                     {.kind = RecipeKind::Extrude, .outline = {{-0.1f, 0}, {0.2f, 0}, {0, 0.3f}}, .width = 0.1f},
                     Vec3::one(),
                     {-0.05f, 0, -0.1f},
                     {0.05f, 0.3f, 0.2f}});
    // The path runs along x, and each point's width scales the outline: 0.1 times 2 at the far end
    // gives the 0.2 in y.
    cases.push_back({"sweep",
                     {.kind = RecipeKind::Sweep,
                      .outline = {{0, -0.1f}, {0, 0.1f}},
                      .path = {{0, 0, 0}, {2, 0, 0}},
                      .widths = {1, 2}},
                     Vec3::one(),
                     {0, -0.2f, 0},
                     {2, 0.2f, 0}});
    // The radius rounds the edges inside the given size, so the bounds are just half of each side.
    cases.push_back({"rounded box",
                     {.kind = RecipeKind::RoundedBox, .size = {1, 2, 3}, .radius = 0.2f},
                     Vec3::one(),
                     {-0.5f, -1, -1.5f},
                     {0.5f, 1, 1.5f}});
    // The larger of the two radii sets the width, and the height of 1 includes the rounded ends.
    cases.push_back({"tapered capsule",
                     {.kind = RecipeKind::Capsule, .radius = 0.1f, .topRadius = 0.3f, .height = 1},
                     Vec3::one(),
                     {-0.3f, -0.5f, -0.3f},
                     {0.3f, 0.5f, 0.3f}});
    for (Case& c : cases) {
        Mesh m;
        m.recipe = c.recipe;
        m.size = c.size;
        EXPECT_EQ(m.problem(), "") << c.what;
        expectBox(m.localBounds(), c.lo, c.hi, c.what);
    }
}

TEST(MeshRecipe, AnAssemblyBoundsItsPlacedPartsAndStopsWhenItContainsItself) {
    Mesh cube;  // a 1 m box primitive
    Mesh shoe;
    shoe.recipe.kind = RecipeKind::Assembly;
    // The sole covers y 0 to 1 and z -1 to 1. The bow is scaled to 2 along x first, then yawed so
    // that this length lies along z, reaching from 2 to 4. The box around both is the one expected
    // below.
    shoe.recipe.parts = {{.name = "Sole", .mesh = &cube, .position = {0, 0.5f, 0}, .scale = {1, 1, 2}},
                         {.name = "Bow",
                          .mesh = &cube,
                          .position = {0, 0, 3},
                          .rotation = {0, 90, 0},
                          .scale = {2, 1, 1},
                          .material = 1}};
    expectBox(shoe.localBounds(), {-0.5f, -0.5f, -1}, {0.5f, 1, 4}, "parts placed");

    Mesh loop;
    loop.recipe.kind = RecipeKind::Assembly;
    // Every level of nesting shifts the mesh 1 m further along x, so the depth limit shows
    // directly in the bounds: max x comes out as kMaxDepth. Without a limit the recursion would
    // not end.
    loop.recipe.parts = {{.name = "Self", .mesh = &loop, .position = {1, 0, 0}}, {.name = "Cube", .mesh = &cube}};
    Bounds b = loop.localBounds();
    EXPECT_TRUE(std::isfinite(b.max.x)) << "a mesh that contains itself ends";
    EXPECT_NEAR(b.max.x, static_cast<float>(MeshRecipe::kMaxDepth), 1e-3f);
}

TEST(MeshRecipe, RecipesThatCannotBeBuiltAreNamed) {
    struct Case {
        MeshRecipe recipe;
        const char* problem;
    };
    // Each recipe breaks one rule near its edge. The rounded box has a smallest side of 0.2, which
    // allows a radius of 0.1 at most, and the capsule of radius 1 is 2 wide but only 1 high.
    const Case cases[] = {
        {{.kind = RecipeKind::Lathe, .profile = {{0, 0}}}, "a Lathe Profile needs at least 2 points"},
        {{.kind = RecipeKind::Lathe, .profile = {{0, 0}, {-1, 1}}}, "a Profile radius must be 0 or more"},
        {{.kind = RecipeKind::Extrude, .outline = {{0, 0}, {1, 0}, {0, 1}}, .width = 0},
         "an Extrude Width must be above 0"},
        {{.kind = RecipeKind::Sweep, .outline = {{0, 0}, {1, 0}}, .path = {{0, 0, 0}, {1, 0, 0}}, .widths = {1}},
         "Widths must give one scale per Path point"},
        {{.kind = RecipeKind::RoundedBox, .size = {1, 0.2f, 1}, .radius = 0.2f},
         "a RoundedBox Radius must be from 0 to half the smallest side"},
        {{.kind = RecipeKind::Capsule, .radius = 1, .height = 1}, "a Capsule's Height must be at least its width"},
        {{.kind = RecipeKind::Assembly}, "an Assembly needs Parts"},
        {{.kind = RecipeKind::Lathe, .profile = {{0, 0}, {1, 1}}, .segments = 2},
         "Segments must be from 3 to 128, got 2"},
    };
    for (const Case& c : cases) {
        Mesh m;
        m.recipe = c.recipe;
        // problem() puts "Recipe: " ahead of the message, and the whole text is compared, so
        // rewording a message means changing it here too.
        EXPECT_EQ(m.problem(), std::string("Recipe: ") + c.problem);
    }
}
