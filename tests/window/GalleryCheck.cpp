// Judges the pictures `aisle gallery` wrote (the window.gallery CTest names the directory in
// AISLE_GALLERY_DIR and the gallery file in AISLE_GALLERY_FILE): every moment has its picture, no
// picture is blank, and the moments that say so show the bride in the middle, the track's carpet
// in the lower half and the HUD at the top. Skipped when no gallery is named. With
// AISLE_GALLERY_PART ("K/N", as `aisle gallery --part`) only the moments of that share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Gallery.h"
#include "tests/window/PictureRegions.h"
#include "tests/window/PngRead.h"

using namespace engine;
using namespace window::testing;

TEST(WindowGallery, EveryMomentHasAPictureThatShowsIt) {
    const char* dir = std::getenv("AISLE_GALLERY_DIR");
    const char* file = std::getenv("AISLE_GALLERY_FILE");
    if (!dir || !*dir || !file || !*file)
        GTEST_SKIP() << "no gallery named in AISLE_GALLERY_DIR and AISLE_GALLERY_FILE";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json gallery = nlohmann::json::parse(text.str(), nullptr, false, true);
    ASSERT_TRUE(gallery.is_object() && gallery["moments"].is_array()) << file;
    ASSERT_GT(gallery["moments"].size(), 20u);
    std::set<std::string> inShare;
    if (const char* part = std::getenv("AISLE_GALLERY_PART"); part && *part) {
        auto shareOf = app::parseGalleryPart(part);
        ASSERT_TRUE(shareOf) << "AISLE_GALLERY_PART is K/N, not " << part;
        std::string error;
        auto moments = app::parseGallery(text.str(), error);
        ASSERT_TRUE(moments) << error;
        for (const app::GalleryMoment& m : app::galleryPart(*moments, *shareOf)) inShare.insert(m.name);
        ASSERT_FALSE(inShare.empty()) << "share " << part << " holds no moment";
    }
    for (const auto& moment : gallery["moments"]) {
        std::string name = moment["name"].get<std::string>();
        if (!inShare.empty() && !inShare.count(name)) continue;
        SCOPED_TRACE(name);
        Image image = decodePng(readBytes(std::string(dir) + "/" + name + ".png"));
        ASSERT_FALSE(image.empty()) << "no picture of " << name;
        EXPECT_GT(image.height, image.width) << "portrait";
        Variety v = variety(image);
        EXPECT_GT(v.colours, 40u) << "a blank picture";
        EXPECT_LT(v.commonest, 0.85f) << "one colour covers nearly everything";
        for (const auto& shown : moment.value("shows", nlohmann::json::array())) {
            if (shown == "track") {
                EXPECT_GT(share(image, {0, 1, 0.5f, 1}, carpetPink), 0.04f) << "no carpet in the lower half";
            } else if (shown == "bride") {
                Region middle{0.3f, 0.7f, 0.25f, 0.6f};
                EXPECT_GT(share(image, middle, darkHair), 0.005f) << "no hair in the middle of the view";
                EXPECT_GT(share(image, middle, lightDress), 0.05f) << "no dress in the middle of the view";
            } else if (shown == "hud") {
                Region top{0, 1, 0, 0.22f};
                EXPECT_GT(share(image, top, hudWhite), 0.002f) << "no HUD text at the top";
                EXPECT_GT(share(image, top, hudPink), 0.005f) << "no HUD buttons at the top";
            }
        }
    }
}
