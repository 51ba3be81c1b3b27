// Display settings: the portrait phone each world starts with, refused values, the resolution
// factor against the safe area, settings read from content and the environment's sky, fog and light.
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

// ---- settings ----

TEST(RenderSettingsTest, EachWorldStartsWithAPortraitPhone) {
    World world;
    World other;
    // The reference points into this world's own system, so the changes made through it further
    // down can be compared with the second world.
    RenderSystem& rs = world.system<RenderSystem>();
    EXPECT_EQ(rs.screen().width(), 1080);
    EXPECT_EQ(rs.screen().height(), 1920);
    EXPECT_EQ(rs.screen().safeArea(), (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(rs.screen().currentResolution().width, 1080);
    EXPECT_EQ(rs.quality().targetFrameRate, -1);
    EXPECT_EQ(rs.qualityLevel(), 2);
    EXPECT_EQ(rs.quality().levelName(), "High");
    // Only the first world is changed. The second must still read level 2 and no fog, which fails
    // if either setting were held in one place for all worlds.
    rs.setQualityLevel(0);
    rs.renderSettings().fog = true;
    EXPECT_EQ(other.system<RenderSystem>().qualityLevel(), 2);
    EXPECT_FALSE(other.system<RenderSystem>().renderSettings().fog);
}

TEST(RenderSettingsTest, RefusedSettingsKeepTheirValue) {
    World world;
    RenderSystem& rs = world.system<RenderSystem>();
    EXPECT_FALSE(rs.setQualityLevel(3));
    EXPECT_FALSE(rs.setQualityLevel(-1));
    EXPECT_EQ(rs.qualityLevel(), 2);
    EXPECT_TRUE(logged(world, LogLevel::Warning, "quality level 3"));
    // Zero is refused even though the starting value is -1, so a negative rate has a meaning here
    // that zero does not.
    EXPECT_FALSE(rs.setTargetFrameRate(0));
    EXPECT_TRUE(rs.setTargetFrameRate(60));
    EXPECT_EQ(rs.quality().targetFrameRate, 60);

    Screen& screen = rs.screen();
    EXPECT_FALSE(screen.setResolution(0, 100));
    EXPECT_FALSE(screen.setResolution(100, 20000));
    // The rectangle starts at 100 and is 1900 high, so it ends at 2000, past the 1920 of the
    // screen. It is refused whole, not clipped to fit.
    EXPECT_FALSE(screen.setSafeArea({0, 100, 1080, 1900}));
    EXPECT_FALSE(screen.setSleepTimeout(0));
    EXPECT_EQ(screen.width(), 1080);
    EXPECT_EQ(screen.safeArea(), (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(screen.sleepTimeout(), Screen::kSystemSetting);
}

TEST(RenderSettingsTest, ResolutionScalesTheSafeAreaAndLeavesTheDisplay) {
    World world;
    Screen& screen = world.system<RenderSystem>().screen();
    ASSERT_TRUE(screen.setSafeArea({0, 100, 1080, 1720}));  // a notch on top, a bar below
    ASSERT_TRUE(screen.setResolution(540, 960));
    EXPECT_EQ(screen.size(), (Vec2{540, 960}));
    // The factor is 540 / 1080 = 0.5 across and 960 / 1920 = 0.5 down, so the offset 100 becomes
    // 50 and the height 1720 becomes 860.
    EXPECT_EQ(screen.safeArea(), (Rect{0, 50, 540, 860}));
    EXPECT_EQ(screen.currentResolution().width, 1080);
    EXPECT_EQ(screen.currentResolution().height, 1920);
    screen.setKeepAwake(true);
    EXPECT_EQ(screen.sleepTimeout(), Screen::kNeverSleep);
    // A new display drops both the chosen resolution and the notch margins: the safe area is the
    // full 1440 by 3120 again.
    ASSERT_TRUE(screen.setDisplay({1440, 3120, 120}, 560));
    EXPECT_EQ(screen.safeArea(), (Rect{0, 0, 1440, 3120}));
    EXPECT_EQ(screen.dpi(), 560.0f);
}

TEST(RenderSettingsTest, SettingsReadFromContentWithChecks) {
    AssetTableContext ctx;
    QualitySettings q;
    // Fields are judged one by one: the good ones take effect and each bad one adds an error and
    // keeps its value. Level 1 is checked against the two Names of the same content.
    readFields(q, Json::parse(R"({"Names": ["Low", "High"], "Level": 1, "TargetFrameRate": 60, "AntiAliasing": 3,
                               "LodBias": 0})"),
               ctx);
    EXPECT_EQ(q.levelName(), "High");
    EXPECT_EQ(q.targetFrameRate, 60);
    EXPECT_EQ(ctx.errors.size(), 2u);
    EXPECT_TRUE(ctx.hasError("AntiAliasing: must be 0, 2, 4 or 8, got 3"));
    EXPECT_TRUE(ctx.hasError("LodBias: must be above 0"));
    EXPECT_EQ(q.antiAliasing, 0);

    ctx.errors.clear();
    // This reads into the same settings, which still hold two names, so the valid levels are 0 and
    // 1. Level 2 is reported and the earlier 1 stays.
    readFields(q, Json::parse(R"({"Level": 2})"), ctx);
    EXPECT_TRUE(ctx.hasError("Level: must index one of Names"));
    EXPECT_EQ(q.level, 1);

    ctx.errors.clear();
    RenderSettings rs;
    // Directions are brought to length 1, so (0, -2, 0) becomes (0, -1, 0). The fill light shows
    // that a refused intensity does not hold back the direction beside it.
    readFields(rs, Json::parse(R"({"Fog": true, "FogStartDistance": 20, "FogEndDistance": 10,
                               "Sun": {"Direction": [0, -2, 0], "Intensity": 1.5},
                               "Fill": {"Direction": [0, 0, -3], "Intensity": -1}})"),
               ctx);
    EXPECT_TRUE(rs.fog);
    EXPECT_TRUE(ctx.hasError("FogEndDistance: must be beyond FogStartDistance"));
    EXPECT_EQ(rs.sun.direction, (Vec3{0, -1, 0}));
    EXPECT_EQ(rs.sun.intensity, 1.5f);
    EXPECT_EQ(rs.fill.direction, (Vec3{0, 0, -1}));
    EXPECT_TRUE(ctx.hasError("Intensity: must not be negative"));
    EXPECT_EQ(rs.fill.intensity, 0.55f) << "a bad fill keeps the default light";
}

TEST(RenderSettingsTest, AnEnvironmentPutsItsSkyFogAndLightInPlaceWhenEnabled) {
    World world;
    AssetTableContext ctx;
    Object* o = world.createObject("Environment");
    // The object is hidden before the component is added, so its fields can be filled from content
    // before it is first enabled.
    o->setActive(false);
    auto* env = o->addComponent<Environment>();
    readFields(*env, Json::parse(R"({"Settings": {"Sky": true, "SkyTop": "#8FB8EE", "SkyHorizon": [1, 0.9, 0.9],
                                   "Fog": true, "FogStartDistance": 40, "FogEndDistance": 200}})"),
               ctx);
    EXPECT_TRUE(ctx.errors.empty());
    // This is a reference to the live settings, so the checks below see each change without
    // fetching them again.
    auto& settings = world.system<RenderSystem>().renderSettings();
    EXPECT_FALSE(settings.sky) << "nothing changes while it is hidden";
    o->setActive(true);
    EXPECT_TRUE(settings.sky);
    EXPECT_TRUE(settings.fog);
    EXPECT_EQ(settings.fogEndDistance, 200.0f);
    // A colour given as three numbers gets an alpha of 1.
    EXPECT_EQ(settings.skyHorizon, (Color{1, 0.9f, 0.9f, 1}));
    o->setActive(false);
    EXPECT_TRUE(settings.sky) << "disabling leaves the settings as they are";
}
