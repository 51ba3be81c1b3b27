// The game's screen follows the surface it is drawn on, as the desktop window and the browser page
// both have it: a resize or a rotation keeps the performance profile's resolution factor, and a
// shown banner is taken out of the safe area at the bottom.
#include <gtest/gtest.h>

#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "window/AdOverlay.h"
#include "window/GameView.h"

using namespace engine;
using namespace window;

TEST(GameView, TheScreenFollowsTheSurfaceKeepingTheResolutionFactor) {
    struct Case {
        const char* what;
        Vec2 surface;
        int surfaceWidth, surfaceHeight;  // what the cameras draw at
    };
    const Case cases[] = {
        {"a larger window", {720, 1280}, 360, 640},
        {"a phone turned to landscape", {1280, 720}, 640, 360},
        {"turned back", {720, 1280}, 360, 640},
        {"a one-pixel sliver", {1, 0}, 1, 1},
    };
    World world;
    auto& screen = world.system<RenderSystem>().screen();
    fitScreen(world, {540, 960});
    ASSERT_EQ(screen.width(), 540);
    screen.setResolution(270, 480);  // the profile's factor of one half
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fitScreen(world, c.surface);
        int w = std::max(1, static_cast<int>(c.surface.x)), h = std::max(1, static_cast<int>(c.surface.y));
        EXPECT_EQ(screen.currentResolution().width, w);
        EXPECT_EQ(screen.currentResolution().height, h);
        EXPECT_EQ(screen.width(), c.surfaceWidth);
        EXPECT_EQ(screen.height(), c.surfaceHeight);
        EXPECT_EQ(world.system<UISystem>().screenSize(), (Vec2{float(w), float(h)})) << "the UI lays out on all of it";
    }
}

TEST(GameView, AShownBannerIsTakenOutOfTheSafeAreaAtTheBottom) {
    World world;
    const Vec2 surface{540, 960};
    float strip = bannerRect(surface).height;
    ASSERT_GT(strip, 0);
    fitSafeArea(world, surface, true);
    Rect safe = world.system<UISystem>().safeArea();
    EXPECT_FLOAT_EQ(safe.y, strip);
    EXPECT_FLOAT_EQ(safe.height, surface.y - strip);
    EXPECT_FLOAT_EQ(safe.width, surface.x);
    fitSafeArea(world, surface, false);
    safe = world.system<UISystem>().safeArea();
    EXPECT_FLOAT_EQ(safe.y, 0);
    EXPECT_FLOAT_EQ(safe.height, surface.y);
}
