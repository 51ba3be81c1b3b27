// The window's picture cache keys each texture by what its picture is made of: any change to the
// texture makes a new stamp, so an edited texture is never drawn with its old picture.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Render.h"
#include "window/TextureStamp.h"

using namespace engine;
using window::TextureStamp;

TEST(TextureStampTest, EveryIngredientOfThePictureChangesTheStamp) {
    struct Case {
        const char* what;
        std::function<void(Texture&)> edit;
    };
    const std::vector<Case> cases = {
        {"width", [](Texture& t) { t.width = 32; }},
        {"height", [](Texture& t) { t.height = 128; }},
        {"source", [](Texture& t) { t.source = TextureSource::VerticalGradient; }},
        {"colour",
         [](Texture& t) {
             t.color = Color{1, 0, 0, 1};
         }},
        {"second colour",
         [](Texture& t) {
             t.secondColor = Color{0, 0, 1, 1};
         }},
        {"icon", [](Texture& t) { t.icon = "heart"; }},
        {"pattern", [](Texture& t) { t.pattern = "stripes"; }},
        {"repeat", [](Texture& t) { t.repeat = 7; }},
        {"file", [](Texture& t) { t.file = "Pictures/Other.png"; }},
        {"a new snapshot", [](Texture& t) { t.setPixels(Image::filled(64, 64, Color::white())); }},
    };
    for (const Case& c : cases) {
        Texture t;
        t.source = TextureSource::Pattern;
        t.pattern = "dots";
        t.color = Color{1, 1, 1, 1};
        t.secondColor = Color{0.5f, 0.2f, 0.1f, 1};
        const TextureStamp before = TextureStamp::of(t);
        EXPECT_EQ(TextureStamp::of(t), before) << "an untouched texture keeps its picture";
        c.edit(t);
        EXPECT_NE(TextureStamp::of(t), before) << c.what;
    }
}
