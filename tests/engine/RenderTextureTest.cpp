// Pictures the engine draws itself: generated textures and their patterns, bad textures shown in
// magenta, sprites' native size and the bounds of the primitive meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "tests/support/AssetTableContext.h"
#include "tests/support/EngineChecks.h"

using namespace engine;
using namespace test_support;

namespace {

// Builds Texture, Sprite and Mesh values in memory, by setting fields or reading short JSON texts,
// and checks what they compute. Texture::generate() turns a texture's fields into an Image, whose
// pixels are read by column and row with row 0 at the bottom. Plain colours such as full red are
// mostly compared exactly, while mixed ones go through near(). Sprite and Mesh are checked for
// their sizes and for the text problem() gives about bad fields.
constexpr Color kRed{1, 0, 0, 1};

// A generated icon picture, drawn in red.
Image iconImage(const std::string& icon, int width, int height) {
    // The source has to be set as well as the icon: a texture whose source is left alone is filled
    // with its colour, as the solid case below shows.
    Texture t;
    t.source = TextureSource::Icon;
    t.icon = icon;
    t.width = width;
    t.height = height;
    t.color = kRed;
    return t.generate();
}

}  // namespace

// ---- pictures and sprites ----

TEST(RenderTextureTest, GeneratedPictures) {
    Texture solid;
    solid.width = 4;
    solid.height = 2;
    solid.color = {0.2f, 0.4f, 0.6f, 1.0f};
    Image s = solid.generate();
    // Four entries for each of the 4 x 2 pixels, 32 together. The check is fatal because pixel(3,
    // 1), the last one, would lie past the end of a shorter buffer.
    ASSERT_EQ(s.rgba.size(), 4u * 2u * 4u);
    EXPECT_TRUE(near(s.pixel(3, 1), solid.color));

    Texture gradient;
    gradient.source = TextureSource::VerticalGradient;
    gradient.width = 2;
    // Five rows put row 2 exactly halfway: 2 / (5 - 1) = 0.5, the even mix of secondColor at the
    // bottom and color at the top.
    gradient.height = 5;
    gradient.color = {1, 1, 1, 1};
    gradient.secondColor = {0, 0, 0, 1};
    Image g = gradient.generate();
    EXPECT_TRUE(near(g.pixel(0, 0), {0, 0, 0, 1})) << "row 0 is the bottom";
    EXPECT_TRUE(near(g.pixel(1, 2), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(near(g.pixel(0, 4), {1, 1, 1, 1}));

    // The names come from the engine, so an icon added to that list is tested here without a
    // change to this loop.
    for (const std::string& icon : Texture::iconNames()) {
        SCOPED_TRACE(icon);
        Image img = iconImage(icon, 32, 32);
        int ink = 0;
        // Alpha above 0.5 counts as ink, which puts a part-covered edge pixel on one side or the
        // other. Of 1024 pixels, more than 102 must be ink and at least one must not.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) ink += img.pixel(x, y).a > 0.5f ? 1 : 0;
        EXPECT_GT(ink, 32 * 32 / 10) << "the icon shows";
        EXPECT_LT(ink, 32 * 32) << "the icon has a background";
        EXPECT_EQ(img.pixel(0, 31), Color::clear()) << "corners are background";
    }
    Image face = iconImage("angry", 64, 64);
    // Every feature is opaque, so nothing behind the face shows through it.
    const Color kWhite{1, 1, 1, 1};
    // Rows count upwards, so the forehead is at y 58 and the chin at y 6. Dark spots leave the
    // expected colour empty, because their exact shade is not compared.
    const struct {
        int x, y;
        bool dark;
        Color expected;
        const char* what;
    } spots[] = {
        {32, 58, false, kRed, "the forehead is face"}, {44, 36, false, kWhite, "an eye is white"},
        {41, 33, true, {}, "a pupil is dark"},         {32, 6, false, kRed, "the chin below the mouth is face"},
        {32, 20, true, {}, "the frown is dark"},       {38, 44, true, {}, "a brow is dark"}};
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.what);
        Color c = face.pixel(spot.x, spot.y);
        EXPECT_EQ(c.a, 1.0f);
        // The red face and the white eye both have a red channel of 1, so a value below 0.3 tells
        // a dark feature from either.
        if (spot.dark)
            EXPECT_LT(c.r, 0.3f);
        else
            EXPECT_EQ(c, spot.expected);
    }
    // The shorter side sets the radius: 0.9 * 16 = 14.4 around column 32. Column 8 is 24 away and
    // stays clear, while a circle stretched to the width would reach 28.8 and cover it.
    Image wide = iconImage("circle", 64, 32);
    EXPECT_EQ(wide.pixel(32, 16), kRed);
    EXPECT_EQ(wide.pixel(8, 16), Color::clear()) << "a wide picture keeps the icon round";
}

// Shown larger than it is, an icon whose pixels were all ink or all background has stepped
// edges; each pixel an outline crosses takes the share of it the ink covers.
TEST(RenderTextureTest, IconOutlinesCoverTheirEdgePixelsByTheirShare) {
    Image img = iconImage("circle", 64, 64);
    // Alpha stands for the covered share of a pixel, so its sum over the picture is the inked area
    // in pixels.
    float cover = 0;
    int partial = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Color c = img.pixel(x, y);
            cover += c.a;
            if (c.a > 0.02f && c.a < 0.98f) {
                ++partial;
                // With alpha put back to 1 the colour must still be the ink's: coverage belongs in
                // alpha alone, and a colour scaled down by it as well would fail here.
                EXPECT_TRUE(near(Color{c.r, c.g, c.b, 1}, kRed, 0.01f)) << "an edge is the ink, thinner, not darker";
            }
        }
    // 0.81 is 0.9 squared and 32 is half of 64, which gives about 2606 pixels; the 1% allowed is
    // about 26.
    const float disc = 3.14159265f * 0.81f * 32 * 32;  // the circle's radius is 0.9 of the half width
    EXPECT_NEAR(cover, disc, disc * 0.01f) << "the pixels hold as much ink as the circle's area";
    EXPECT_GT(partial, 100) << "the rim's pixels are part covered";
    // Across the rim, the cover falls step by step from the ink to the background.
    float last = 1;
    // With a radius of 28.8 the rim crosses this row near x 60.8, so the walk starts inside the
    // disc and ends outside. Equal neighbours are allowed, since pixels well to one side of the
    // rim share one value.
    for (int x = 56; x < 64; ++x) {
        float a = img.pixel(x, 32).a;
        EXPECT_LE(a, last) << "x " << x;
        last = a;
    }
    EXPECT_EQ(img.pixel(32, 32), kRed) << "the middle is the ink itself";

    Image soft = iconImage("glow", 64, 64);
    EXPECT_GT(soft.pixel(32, 32).a, 0.95f) << "a glow is full in its middle";
    // Starts above full alpha so that the strict comparison can also pass for the first sample.
    float before = 1.1f;
    for (int x = 32; x < 64; x += 4) {
        float a = soft.pixel(x, 32).a;
        EXPECT_LT(a, before) << "and fades towards its rim, x " << x;
        before = a;
    }
    EXPECT_EQ(soft.pixel(63, 32).a, 0.0f) << "to nothing at the rim";
}

TEST(RenderTextureTest, PatternsMarkPartOfTheGroundInTheSecondColour) {
    const Color kGround{1, 1, 1, 1}, kMark{0, 0, 1, 1};
    auto make = [&](const std::string& pattern, int w, int h) {
        Texture t;
        t.source = TextureSource::Pattern;
        t.pattern = pattern;
        t.width = w;
        t.height = h;
        t.color = kGround;
        t.secondColor = kMark;
        return t.generate();
    };
    for (const std::string& pattern : Texture::patternNames()) {
        SCOPED_TRACE(pattern);
        Image img = make(pattern, 64, 64);
        int marked = 0, other = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                Color c = img.pixel(x, y);
                marked += c == kMark ? 1 : 0;
                // Patterns have hard edges, unlike icons: a pixel blended from the two colours
                // equals neither and is counted here.
                other += c == kMark || c == kGround ? 0 : 1;
            }
        EXPECT_GT(marked, 64 * 64 / 30) << "the marks show";
        EXPECT_LT(marked, 64 * 64 * 8 / 10) << "the ground shows";
        EXPECT_EQ(other, 0) << "only the two colours";
    }
    Image border = make("border", 64, 256);
    EXPECT_EQ(border.pixel(1, 100), kMark);
    EXPECT_EQ(border.pixel(62, 100), kMark);
    EXPECT_EQ(border.pixel(32, 100), kGround) << "the middle of a carpet stays clear";
    // Sixteen pixels hold four 4-pixel cells across. Row 8 is the first row of the third cell up,
    // outside its dot; four cells stretched over the height would be 16 tall each, with a dot's
    // middle at row 8.
    Image tall = make("dots", 16, 64);
    EXPECT_EQ(tall.pixel(2, 2), kMark) << "a dot fills the middle of its 4-pixel cell";
    EXPECT_EQ(tall.pixel(2, 8), kGround) << "cells stay square: a dot stretched down the tall picture would cover this";
}

TEST(RenderTextureTest, BadTexturesAreReportedAndShowMagenta) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The size messages include the side that was not given, so they also pin its default of 64.
    const Case cases[] = {
        {R"({"Width": 0})", "size 0x64"},
        {R"({"Height": 5000})", "size 64x5000"},
        {R"({"Source": "Icon", "Icon": "skull"})", "unknown icon \"skull\""},
        {R"({"Source": "File"})", "needs a file path"},
        {R"({"Source": "Pattern", "Pattern": "plaid"})", "unknown pattern \"plaid\""},
        {R"({"Source": "Pattern", "Pattern": "dots", "Repeat": 0})", "Repeat 0 is outside 1..64"},
        {R"({"Source": "Sparkles"})", "unknown value \"Sparkles\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        AssetTableContext ctx;
        Texture t;
        readFields(t, Json::parse(c.json), ctx);
        EXPECT_TRUE(ctx.hasError(c.error)) << (ctx.errors.empty() ? "no error" : ctx.errors.front());
        // A case whose texture reports no problem() of its own is checked for its read error
        // alone.
        if (!t.problem().empty()) {
            Image img = t.generate();
            EXPECT_FALSE(img.empty());
            EXPECT_EQ(img.pixel(0, 0), (Color{1, 0, 1, 1}));
        }
    }
}

TEST(RenderTextureTest, SpriteNativeSizeIsItsRect) {
    Texture sheet;
    sheet.name = "Textures/Icons";
    sheet.width = 256;
    sheet.height = 128;
    AssetTableContext ctx;
    // The sprite's JSON refers to its texture by name, so the context has to know the sheet before
    // the sprite is read.
    ctx.add(sheet);
    Sprite heart;
    readFields(heart, Json::parse(R"({"Texture": "Textures/Icons", "Rect": {"x": 64, "y": 0, "width": 64, "height": 32},
                               "PixelsPerUnit": 32})"),
               ctx);
    EXPECT_TRUE(ctx.errors.empty());
    EXPECT_EQ(heart.nativeSize(), (Vec2{64, 32}));
    // Pixels divided by PixelsPerUnit: 64 / 32 = 2 and 32 / 32 = 1.
    EXPECT_EQ(heart.worldSize(), (Vec2{2, 1}));
    EXPECT_TRUE(heart.problem().empty());

    Sprite whole;
    whole.texture = &sheet;
    EXPECT_EQ(whole.nativeSize(), (Vec2{256, 128})) << "an empty rect is the whole texture";

    // 200 + 64 = 264 passes the sheet's width of 256. The rect is changed directly, after reading,
    // so problem() has to judge the fields as they are now.
    heart.rect.x = 200;
    EXPECT_NE(heart.problem().find("outside"), std::string::npos);
    // A refused value leaves the field as it was, so the 32 read earlier must survive.
    readFields(heart, Json::parse(R"({"PixelsPerUnit": 0})"), ctx);
    EXPECT_TRUE(ctx.hasError("PixelsPerUnit: must be above 0"));
    EXPECT_EQ(heart.pixelsPerUnit, 32.0f);
}

TEST(RenderTextureTest, MeshBoundsFollowThePrimitive) {
    struct Case {
        PrimitiveKind kind;
        Vec3 size;
        Vec3 bounds;
    };
    // The 9s and the 7 are components the shape ignores. A sphere takes its diameter from x, a
    // capsule its depth from x, a plane has no height and a quad no depth.
    const Case cases[] = {
        {PrimitiveKind::Box, {1, 2, 3}, {1, 2, 3}},     {PrimitiveKind::Sphere, {2, 9, 9}, {2, 2, 2}},
        {PrimitiveKind::Capsule, {1, 2, 7}, {1, 2, 1}}, {PrimitiveKind::Plane, {4, 9, 6}, {4, 0, 6}},
        {PrimitiveKind::Quad, {4, 3, 9}, {4, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.kind));
        Mesh m;
        m.primitive = c.kind;
        m.size = c.size;
        EXPECT_EQ(m.localBounds().size(), c.bounds);
        EXPECT_EQ(m.localBounds().center(), Vec3{});
    }
    Mesh custom;
    custom.primitive = PrimitiveKind::Custom;
    EXPECT_NE(custom.problem().find("needs a file"), std::string::npos);
    // The missing file is reported first, so it has to be filled in before the doubled blend shape
    // name can show up.
    custom.file = "a.obj";
    custom.blendShapes = {"Fat", "Fat"};
    EXPECT_NE(custom.problem().find("appears twice"), std::string::npos);
}
