// Judges a picture the window wrote in the middle of a run (the window.screenshot CTest names it
// in AISLE_WINDOW_SCREENSHOT): something was drawn, the carpet runs up the lower half, the bride
// stands in the middle and the HUD sits at the top. Skipped when no picture is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "tests/window/PictureRegions.h"
#include "tests/window/PngRead.h"

using namespace engine;
using namespace window::testing;

TEST(WindowScreenshot, ShowsTheTrackTheBrideAndTheHud) {
    const char* path = std::getenv("AISLE_WINDOW_SCREENSHOT");
    if (!path || !*path) GTEST_SKIP() << "no screenshot named in AISLE_WINDOW_SCREENSHOT";
    Image image = decodePng(readBytes(path));
    ASSERT_FALSE(image.empty()) << path << " is not a picture the window wrote";
    EXPECT_GT(image.height, image.width) << "portrait";

    // Not blank: plenty of colours, none covering nearly everything.
    Variety v = variety(image);
    EXPECT_GT(v.colours, 200u);
    EXPECT_LT(v.commonest, 0.6f);

    // The carpet: its deep pink runs through the lower half of the view.
    float carpet = share(image, {0, 1, 0.5f, 1}, carpetPink);
    EXPECT_GT(carpet, 0.04f) << "no carpet in the lower half";

    // The bride, seen from behind in the middle: her light dress under her dark hair. The run
    // camera looks down the track past her from high behind, so she stands below the picture's
    // centre; a band ending at her head saw only a few rows of her hair, and passed or failed by the
    // moment the picture was taken.
    Region middle{0.3f, 0.7f, 0.38f, 0.68f};
    float dark = share(image, middle, darkHair);
    float dress = share(image, middle, lightDress);
    EXPECT_GT(dark, 0.01f) << "no hair in the middle of the view";
    EXPECT_GT(dress, 0.15f) << "no dress in the middle of the view";

    // The HUD at the top: pure white text and the pink of its buttons, which the lit scene never makes.
    Region top{0, 1, 0, 0.22f};
    float text = share(image, top, hudWhite);
    float buttons = share(image, top, hudPink);
    EXPECT_GT(text, 0.002f) << "no HUD text at the top";
    EXPECT_GT(buttons, 0.005f) << "no HUD buttons at the top";
}
