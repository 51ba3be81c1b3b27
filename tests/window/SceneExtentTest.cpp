// The size the cameras draw at in the window, from the render surface's share of its display, and
// the channels the screen filter keeps.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Render.h"
#include "window/SceneExtent.h"

using namespace engine;
using namespace window;

// Tables of sizes and their expected results check two steps: sceneExtent scales the window by the
// surface's share of the display, and withinPixels shrinks an extent to a pixel limit. Between
// them, keptChannels is checked for turning a filter material's keywords into a factor for each
// colour channel.
TEST(SceneExtent, FollowsTheSurfacesShareOfTheDisplay) {
    struct Case {
        const char* name;
        Resolution display;
        int surfaceW, surfaceH;  // 0: the display's own size
        int windowW, windowH;
        Extent expected;
    };
    // The share is surface over display, applied to the window. 486 of 540 is 0.9, so a window 541
    // wide gives 486.9, rounded to 487. 432 of 540 is 0.8, so one grown to 1080 gives 864.
    const Case cases[] = {
        {"full size", {540, 960, 60}, 0, 0, 540, 960, {540, 960}},
        {"the lowest tier's half", {540, 960, 60}, 270, 480, 540, 960, {270, 480}},
        {"a factor that does not divide evenly rounds", {540, 960, 60}, 486, 864, 541, 961, {487, 865}},
        {"the window grew since the display was read", {540, 960, 60}, 432, 768, 1080, 1920, {864, 1536}},
        {"a surface past its display draws at the window's size", {540, 960, 60}, 1080, 1920, 540, 960, {540, 960}},
        {"never below one pixel", {4000, 4000, 60}, 1, 1, 64, 64, {1, 1}},
    };
    for (const Case& c : cases) {
        // A new screen for each case keeps one case's surface size from reaching the next.
        Log log;
        Screen screen(log);
        ASSERT_TRUE(screen.setDisplay(c.display, 420)) << c.name;
        // Without a setResolution call the surface stays at the display's size.
        if (c.surfaceW) {
            ASSERT_TRUE(screen.setResolution(c.surfaceW, c.surfaceH)) << c.name;
        }
        Extent e = sceneExtent(c.windowW, c.windowH, screen);
        EXPECT_EQ(e.width, c.expected.width) << c.name;
        EXPECT_EQ(e.height, c.expected.height) << c.name;
    }
}

TEST(SceneExtent, TheFilterKeepsTheChannelsItsKeywordsName) {
    // No filter at all keeps every channel, unlike a filter without keywords, which keeps none.
    EXPECT_EQ(keptChannels(nullptr), (Vec3{1, 1, 1}));
    Material m;
    EXPECT_EQ(keptChannels(&m), (Vec3{0, 0, 0}));  // a filter that keeps nothing leaves the picture dark
    m.enableKeyword("ENABLE_RED_CHANNEL");
    m.enableKeyword("ENABLE_BLUE_CHANNEL");
    EXPECT_EQ(keptChannels(&m), (Vec3{1, 0, 1}));
    // Switching one keyword off takes away only its own channel; red stays.
    m.disableKeyword("ENABLE_BLUE_CHANNEL");
    EXPECT_EQ(keptChannels(&m), (Vec3{1, 0, 0}));
}

TEST(SceneExtent, APixelLimitShrinksThePictureKeepingItsShape) {
    struct Case {
        const char* name;
        Extent extent;
        int64_t limit;
        Extent expected;
    };
    // Each side shrinks by the square root of limit over pixels. 460 by 817 is 375820 pixels, so a
    // limit of 100000 gives a factor of about 0.516 and 237 by 421, which is 99777. The one-pixel
    // floor outranks the limit: 4000 by 1 becomes 632 by 1, though the limit is 100.
    const Case cases[] = {
        {"no limit", {460, 817}, 0, {460, 817}},
        {"within the limit it stays", {300, 400}, 200000, {300, 400}},
        {"exactly the limit stays", {300, 400}, 120000, {300, 400}},
        {"a quarter of the pixels halves each side", {400, 800}, 80000, {200, 400}},
        {"an uneven factor rounds down, so the limit holds", {460, 817}, 100000, {237, 421}},
        {"landscape keeps its shape", {960, 540}, 129600, {480, 270}},
        {"never below one pixel a side", {4000, 1}, 100, {632, 1}},
    };
    for (const Case& c : cases) {
        Extent e = withinPixels(c.extent, c.limit);
        EXPECT_EQ(e.width, c.expected.width) << c.name;
        EXPECT_EQ(e.height, c.expected.height) << c.name;
    }
}
