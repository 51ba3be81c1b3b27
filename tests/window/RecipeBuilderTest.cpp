// Recipe meshes as the window builds them: they fill the bounds the game reads headless, their
// normals are unit length and point outward, an assembly's triangles come grouped by material slot,
// and a recipe is rebuilt exactly when it changes.
#include <gtest/gtest.h>

#include <cmath>

#include "window/RecipeBuilder.h"

using namespace engine;
using namespace window;

namespace {

// Builds meshes from recipes and compares them with what the recipe itself promises. The shapes
// listed here are all convex, which the test of outward normals depends on. The sharp-rimmed lathe
// repeats a profile point, giving a segment of no length that must still yield unit normals. The
// other tests check how an assembly joins its parts' triangles and when a fingerprint changes.
std::vector<std::pair<const char*, MeshRecipe>> convexRecipes() {
    return {
        {"lathe", {.kind = RecipeKind::Lathe, .profile = {{0, -0.5f}, {0.4f, -0.5f}, {0.3f, 0.3f}, {0, 0.5f}}}},
        {"lathe with a sharp rim",
         {.kind = RecipeKind::Lathe, .profile = {{0, -0.5f}, {0.4f, -0.5f}, {0.4f, -0.5f}, {0.4f, 0.5f}}}},
        {"extrude",
         {.kind = RecipeKind::Extrude,
          .outline = {{-0.2f, -0.1f}, {0.2f, -0.1f}, {0, 0.3f}},
          .width = 0.2f,
          .smooth = false}},
        {"sweep",
         {.kind = RecipeKind::Sweep,
          .outline = {{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}},
          .path = {{0, 0, -1}, {0, 0, 1}},
          .smooth = false}},
        {"rounded box", {.kind = RecipeKind::RoundedBox, .size = {1, 0.6f, 0.4f}, .radius = 0.15f}},
        {"tapered capsule", {.kind = RecipeKind::Capsule, .radius = 0.1f, .topRadius = 0.25f, .height = 1.2f}},
    };
}

}  // namespace

TEST(RecipeBuilder, ConvexShapesFillTheirBoundsWithOutwardUnitNormals) {
    for (auto& [what, recipe] : convexRecipes()) {
        SCOPED_TRACE(what);
        Mesh mesh;
        mesh.recipe = recipe;
        ASSERT_EQ(mesh.problem(), "");
        // These bounds come from the mesh description, not from the built vertices, so the
        // comparison below sets two separate calculations against each other.
        Bounds expected = mesh.localBounds();
        MeshData d = buildMesh(mesh);
        ASSERT_GT(d.vertexCount(), 0);
        ASSERT_EQ(d.indices.size() % 3, 0u);
        // A shape that is not an assembly is drawn as a single range covering every index.
        ASSERT_EQ(d.subMeshes.size(), 1u);
        EXPECT_EQ(d.subMeshes[0].count, d.indices.size());
        // The box starts inside out, so the first vertex sets both corners.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        Vec3 centre = expected.center();
        int inward = 0;
        for (int i = 0; i < d.vertexCount(); ++i) {
            Vec3 p = d.position(i), n = d.normal(i);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            EXPECT_NEAR(n.length(), 1.0f, 1e-3f);
            // On a convex shape an outward normal never points back towards the centre, so the dot
            // product is at least zero, give or take rounding. A hollow shape could fail this with
            // correct normals, so it does not belong in convexRecipes.
            if (dot(n, p - centre) < -1e-4f) ++inward;
        }
        EXPECT_EQ(inward, 0) << "normals point out of the shape";
        // An index past the last vertex would make the renderer read outside the buffer, so the
        // test stops at the first one.
        for (uint32_t index : d.indices) ASSERT_LT(index, static_cast<uint32_t>(d.vertexCount()));
        // Each side is compared both ways: a mesh that falls short of its bounds fails just as one
        // that sticks out does.
        EXPECT_NEAR(lo.x, expected.min.x, 2e-3f);
        EXPECT_NEAR(hi.x, expected.max.x, 2e-3f);
        EXPECT_NEAR(lo.y, expected.min.y, 2e-3f);
        EXPECT_NEAR(hi.y, expected.max.y, 2e-3f);
        EXPECT_NEAR(lo.z, expected.min.z, 2e-3f);
        EXPECT_NEAR(hi.z, expected.max.z, 2e-3f);
    }
}

TEST(RecipeBuilder, AnAssemblyGroupsItsPartsBySlotAndPlacesThem) {
    Mesh cube, ball;
    ball.primitive = PrimitiveKind::Sphere;
    Mesh shoe;
    shoe.recipe.kind = RecipeKind::Assembly;
    // The bow is listed first but uses slot 1, while the sole keeps the default slot 0, so the
    // order of the triangles has to come from the slot and not from the list. The part without a
    // mesh must add neither vertices nor a range.
    shoe.recipe.parts = {{.name = "Bow", .mesh = &ball, .position = {0, 2, 0}, .material = 1},
                         {.name = "Sole", .mesh = &cube, .scale = {1, 0.2f, 2}},
                         {.name = "Lost", .mesh = nullptr}};
    MeshData d = buildMesh(shoe);
    // The same shapes built by themselves give the expected counts, so the test holds whatever
    // number of triangles a primitive is made of.
    MeshData cubeAlone = buildPrimitive(PrimitiveKind::Box, Vec3::one());
    MeshData ballAlone = buildPrimitive(PrimitiveKind::Sphere, Vec3::one());
    ASSERT_EQ(d.subMeshes.size(), 2u);
    EXPECT_EQ(d.subMeshes[0].material, 0);
    EXPECT_EQ(d.subMeshes[0].first, 0u);
    EXPECT_EQ(d.subMeshes[0].count, cubeAlone.indices.size()) << "slot 0 draws the sole";
    EXPECT_EQ(d.subMeshes[1].material, 1);
    // The ranges lie back to back: the bow's indices start where the sole's end.
    EXPECT_EQ(d.subMeshes[1].first, cubeAlone.indices.size());
    EXPECT_EQ(d.subMeshes[1].count, ballAlone.indices.size()) << "slot 1 draws the bow";
    EXPECT_EQ(d.vertexCount(), cubeAlone.vertexCount() + ballAlone.vertexCount());
    // Every vertex of the bow sits round its placement; the sole is flattened.
    for (uint32_t k = d.subMeshes[1].first; k < d.subMeshes[1].first + d.subMeshes[1].count; ++k)
        EXPECT_NEAR((d.position(static_cast<int>(d.indices[k])) - Vec3{0, 2, 0}).length(), 0.5f, 1e-3f);
    // The unit box reaches 0.5 above and below its middle; scaled by 0.2 that is 0.1, with a
    // little room for rounding.
    for (uint32_t k = 0; k < d.subMeshes[0].count; ++k)
        EXPECT_LE(std::fabs(d.position(static_cast<int>(d.indices[k])).y), 0.1f + 1e-5f);
}

TEST(RecipeBuilder, TheFingerprintFollowsTheRecipeAndItsParts) {
    Mesh part;
    part.recipe = {.kind = RecipeKind::Lathe, .profile = {{0, 0}, {0.3f, 0.5f}, {0, 1}}};
    Mesh whole;
    whole.recipe.kind = RecipeKind::Assembly;
    whole.recipe.parts = {{.name = "Vase", .mesh = &part}};
    // Both fingerprints are taken before any edit, as the baseline for the comparisons that
    // follow.
    uint64_t partPrint = meshFingerprint(part), wholePrint = meshFingerprint(whole);
    EXPECT_EQ(meshFingerprint(part), partPrint) << "the same recipe, the same mesh";
    // The assembly holds a pointer to this part, so the edit reaches it without whole being
    // touched. Its fingerprint must therefore look through the pointer into the part's recipe.
    part.recipe.profile[1].x = 0.35f;
    EXPECT_NE(meshFingerprint(part), partPrint);
    EXPECT_NE(meshFingerprint(whole), wholePrint) << "an edited part rebuilds the assembly";
    // Taken afresh, because the part's edit has already moved the assembly's fingerprint; the old
    // one would differ even if the slot were ignored.
    uint64_t edited = meshFingerprint(whole);
    whole.recipe.parts[0].material = 2;
    EXPECT_NE(meshFingerprint(whole), edited);
    whole.size = {2, 2, 2};
    EXPECT_NE(meshFingerprint(whole), edited);
}
