// Primitive meshes are drawn at the size the engine measures them by, so what is seen is what
// collides; and the bride's fatness shows as a wider body.
#include <gtest/gtest.h>

#include <cmath>

#include "window/MeshBuilder.h"

using namespace engine;
using namespace window;

// The vertices' own extent is compared with the bounds on both sides of each axis, so a shape that
// falls short fails just like one that sticks out. Round shapes need vertices at their outermost
// points for this.
TEST(MeshBuilder, PrimitivesFillExactlyTheEngineBounds) {
    // Three different sizes, so that swapped axes show.
    const Vec3 size{1.4f, 3.0f, 0.8f};
    for (PrimitiveKind kind :
         {PrimitiveKind::Box, PrimitiveKind::Sphere, PrimitiveKind::Capsule, PrimitiveKind::Cylinder,
          PrimitiveKind::Plane, PrimitiveKind::Quad, PrimitiveKind::Custom}) {
        Mesh asset;
        asset.primitive = kind;
        asset.size = size;
        Bounds expected = asset.localBounds();
        MeshData d = buildPrimitive(kind, size);
        SCOPED_TRACE(static_cast<int>(kind));
        ASSERT_GT(d.vertexCount(), 0);
        ASSERT_EQ(d.indices.size() % 3, 0u);
        // The box starts inside out, so the first vertex sets both ends.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (int i = 0; i < d.vertexCount(); ++i) {
            Vec3 p = d.position(i);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            EXPECT_NEAR(d.normal(i).length(), 1.0f, 1e-3f);
        }
        for (uint32_t index : d.indices) ASSERT_LT(index, static_cast<uint32_t>(d.vertexCount()));
        EXPECT_NEAR(lo.x, expected.min.x, 1e-3f);
        EXPECT_NEAR(hi.x, expected.max.x, 1e-3f);
        EXPECT_NEAR(lo.y, expected.min.y, 1e-3f);
        EXPECT_NEAR(hi.y, expected.max.y, 1e-3f);
        EXPECT_NEAR(lo.z, expected.min.z, 1e-3f);
        EXPECT_NEAR(hi.z, expected.max.z, 1e-3f);
    }
}

// These shapes are convex and centred on the origin, so an outward normal never points against the
// line from the centre to its vertex. Flat shapes are left out because that product would be zero
// for them either way.
TEST(MeshBuilder, NormalsPointOutOfTheShape) {
    for (PrimitiveKind kind :
         {PrimitiveKind::Box, PrimitiveKind::Sphere, PrimitiveKind::Capsule, PrimitiveKind::Cylinder}) {
        MeshData d = buildPrimitive(kind, {1, 2, 1});
        for (int i = 0; i < d.vertexCount(); ++i)
            EXPECT_GE(dot(d.position(i), d.normal(i)), -1e-4f) << static_cast<int>(kind);
    }
}

TEST(MeshBuilder, BlendShapeWeightsShapeTheBody) {
    struct Case {
        std::vector<std::string> names;
        std::vector<float> weights;
        float across;
    };
    // Full fatness adds 0.6 to the width and full slimness takes 0.3 away, in proportion to the
    // weight: 50 gives 1 + 0.3 = 1.3, and both at 100 give 1 + 0.6 - 0.3 = 1.3. A weight that is
    // not a number counts as none.
    const Case cases[] = {
        {{"Fat"}, {0}, 1.0f},    {{"Fat"}, {100}, 1.6f},
        {{"Fat"}, {50}, 1.3f},   {{"Fat"}, {250}, 1.6f},  // weights above 100 count as 100
        {{"Slim"}, {100}, 0.7f}, {{"Fat", "Thin"}, {100, 100}, 1.3f},
        {{}, {100}, 1.6f},  // a weight with no name widens like the fatness shape
        {{"Fat"}, {NAN}, 1.0f},
    };
    for (const Case& c : cases) {
        Vec3 s = blendShapeScale(c.names, c.weights);
        EXPECT_NEAR(s.x, c.across, 1e-5f);
        EXPECT_NEAR(s.z, c.across, 1e-5f);
        // The height must not change, whatever the weights.
        EXPECT_FLOAT_EQ(s.y, 1.0f);
    }
}
