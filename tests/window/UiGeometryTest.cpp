// Filled pictures and label placement: bars and timers show the part the game asks for.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Render.h"
#include "window/UiGeometry.h"

using namespace engine;
using namespace window;

namespace {

// Adds up the triangles three vertices at a time, each as half the absolute cross product of two
// edges. Taking the absolute value makes the winding irrelevant, and overlapping triangles count
// twice, so a fill that covers some part double comes out too large. An empty list gives 0.
float area(const std::vector<UiVertex>& v) {
    float sum = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3)
        sum +=
            std::fabs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) /
            2;
    return sum;
}

// Starts inside out, so the first vertex sets all four bounds; an empty list leaves the minimum
// above the maximum. The tables below fill it by position, in the order minX, maxX, minY, maxY.
struct Extent {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};
Extent extent(const std::vector<UiVertex>& v) {
    Extent e;
    for (auto& p : v) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

// Spans x 100 to 180 and y 200 to 240, centre (140, 220), area 3200. The offset and the unequal
// sides make a forgotten origin or swapped axes show up in the numbers.
const Rect kRect{100, 200, 80, 40};
const Rect kUv{0, 0, 1, 1};

}  // namespace

TEST(UiGeometry, LinearFillsCoverTheirShareFromTheirOrigin) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        Extent expected;
    };
    // Origin 0 starts at the low edge and origin 1 at the high one. A quarter of the width is 20,
    // so the horizontal cases span 100 to 120 and 160 to 180; y grows upwards, so vertical origin
    // 0 fills from 200.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.25f, {100, 120, 200, 240}},
        {FillMethod::Horizontal, 1, 0.25f, {160, 180, 200, 240}},
        {FillMethod::Vertical, 0, 0.5f, {100, 180, 200, 220}},
        {FillMethod::Vertical, 1, 0.5f, {100, 180, 220, 240}},
    };
    for (const Case& c : cases) {
        auto v = fillTriangles(kRect, kUv, ImageType::Filled, c.method, c.origin, c.amount, true);
        Extent e = extent(v);
        SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.origin);
        EXPECT_FLOAT_EQ(e.minX, c.expected.minX);
        EXPECT_FLOAT_EQ(e.maxX, c.expected.maxX);
        EXPECT_FLOAT_EQ(e.minY, c.expected.minY);
        EXPECT_FLOAT_EQ(e.maxY, c.expected.maxY);
        // The extent alone would miss a hole or an overlap inside the right outline. For the
        // quarter fills the area must be 0.25 * 80 * 40 = 800.
        EXPECT_NEAR(area(v), c.amount * kRect.width * kRect.height, 1e-2f);
        // The texture is cut with the shape, not squeezed into it.
        for (auto& p : v) {
            // With the whole texture as source, u is simply how far across the rectangle the
            // vertex lies: at x = 120 it is 20 / 80 = 0.25, not 1.
            EXPECT_NEAR(p.u, (p.x - kRect.x) / kRect.width, 1e-5f);
            EXPECT_NEAR(p.v, (p.y - kRect.y) / kRect.height, 1e-5f);
        }
    }
}

TEST(UiGeometry, RadialFillsSweepRoundTheCentre) {
    // Each eighth of a turn runs from the middle of a side to a corner, an eighth of the picture.
    for (int origin = 0; origin < 4; ++origin)
        for (bool clockwise : {true, false})
            for (int eighths = 1; eighths <= 7; ++eighths) {
                // Both kinds of eighth, along the wide side or up the short one, are triangles of
                // 40 * 20 / 2 = 400, so the area grows evenly with the amount although the picture
                // is not square.
                auto v = fillTriangles(kRect, kUv, ImageType::Filled, FillMethod::Radial360, origin, eighths / 8.0f,
                                       clockwise);
                EXPECT_NEAR(area(v), eighths / 8.0f * kRect.width * kRect.height, 0.05f)
                    << origin << " " << clockwise << " " << eighths;
            }
    // A quarter from the bottom, clockwise on screen, fills the lower left; anticlockwise the lower right.
    Extent cw = extent(fillTriangles(kRect, kUv, ImageType::Filled, FillMethod::Radial360, 0, 0.25f, true));
    // The lower left quarter is x 100 to 140 and y 200 to 220, meeting the centre at its far
    // corner.
    EXPECT_FLOAT_EQ(cw.maxX, 140);
    EXPECT_FLOAT_EQ(cw.minX, 100);
    EXPECT_FLOAT_EQ(cw.maxY, 220);
    Extent ccw = extent(fillTriangles(kRect, kUv, ImageType::Filled, FillMethod::Radial360, 0, 0.25f, false));
    EXPECT_FLOAT_EQ(ccw.minX, 140);
    EXPECT_FLOAT_EQ(ccw.maxX, 180);
    // From the top, a quarter clockwise fills the upper right.
    Extent top = extent(fillTriangles(kRect, kUv, ImageType::Filled, FillMethod::Radial360, 2, 0.25f, true));
    EXPECT_FLOAT_EQ(top.minX, 140);
    EXPECT_FLOAT_EQ(top.minY, 220);
}

TEST(UiGeometry, EmptyFullAndSimplePictures) {
    EXPECT_TRUE(fillTriangles(kRect, kUv, ImageType::Filled, FillMethod::Radial360, 0, 0, true).empty());
    // Every ordered comparison with NaN is false, so a plain "amount <= 0" check would let it
    // through; it has to count as nothing to draw.
    EXPECT_TRUE(fillTriangles(kRect, kUv, ImageType::Filled, FillMethod::Horizontal, 0, NAN, true).empty());
    for (float amount : {1.0f, 0.3f}) {
        auto simple = fillTriangles(kRect, kUv, ImageType::Simple, FillMethod::Horizontal, 0, amount, true);
        EXPECT_NEAR(area(simple), kRect.width * kRect.height, 1e-3f);  // fill settings only count when Filled
    }
    // A full turn ends at the angle where it began, and must give the whole picture rather than an
    // empty sweep.
    auto full = fillTriangles(kRect, kUv, ImageType::Filled, FillMethod::Radial360, 3, 1.0f, true);
    EXPECT_NEAR(area(full), kRect.width * kRect.height, 1e-3f);
}

TEST(UiGeometry, TextLandsWhereItsAlignmentSays) {
    const Rect box{10, 20, 200, 100};
    const Vec2 size{50, 30};
    struct Case {
        TextAnchor anchor;
        Vec2 corner;
    };
    // The corner is the text's lower left with y upwards. Upper is 20 + 100 - 30 = 90 and middle
    // 20 + (100 - 30) / 2 = 55; across, centre is 10 + (200 - 50) / 2 = 85 and right 10 + 200 - 50
    // = 160.
    const Case cases[] = {
        {TextAnchor::UpperLeft, {10, 90}},  {TextAnchor::UpperCenter, {85, 90}},  {TextAnchor::UpperRight, {160, 90}},
        {TextAnchor::MiddleLeft, {10, 55}}, {TextAnchor::MiddleCenter, {85, 55}}, {TextAnchor::MiddleRight, {160, 55}},
        {TextAnchor::LowerLeft, {10, 20}},  {TextAnchor::LowerCenter, {85, 20}},  {TextAnchor::LowerRight, {160, 20}},
    };
    for (const Case& c : cases) {
        Vec2 at = alignText(box, size, c.anchor);
        EXPECT_FLOAT_EQ(at.x, c.corner.x) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(at.y, c.corner.y) << static_cast<int>(c.anchor);
    }
    // Too wide for its box, centred text spills out evenly on both sides.
    EXPECT_FLOAT_EQ(alignText({0, 0, 100, 20}, {140, 20}, TextAnchor::MiddleCenter).x, -20);
}

TEST(UiGeometry, SpriteRectsPickTheirPartOfTheTexture) {
    Sprite s;
    // A sprite whose rect was never set stands for the whole texture, as does a null sprite.
    Rect whole = spriteUv(&s, 64, 32);
    EXPECT_EQ(whole, (Rect{0, 0, 1, 1}));
    s.rect = {16, 8, 32, 16};
    // Pixels are divided by the texture's own size on each axis: 16 / 64 and 8 / 32 for the
    // corner, 32 / 64 and 16 / 32 for the size.
    EXPECT_EQ(spriteUv(&s, 64, 32), (Rect{0.25f, 0.25f, 0.5f, 0.5f}));
    EXPECT_EQ(spriteUv(nullptr, 64, 32), (Rect{0, 0, 1, 1}));
}
