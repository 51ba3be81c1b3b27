// The photo post's off-screen picture: with the window's drawer installed, the engine hands out what
// the window drew; a drawer that fails falls back to the camera's clear colour.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

TEST(ImageRenderer, TheInstalledDrawerMakesThePicture) {
    World world;
    auto* camera = world.createObject("Selfie")->addComponent<Camera>();
    camera->backgroundColor = {0, 0, 1, 1};
    auto& render = world.system<RenderSystem>();
    int asked = 0;
    render.setImageRenderer([&](Camera& c, int w, int h) {
        ++asked;
        EXPECT_EQ(&c, camera);
        return w == 8 ? Image::filled(w, h, {1, 0, 0, 1}) : Image::filled(1, 1, {1, 0, 0, 1});
    });
    Image drawn = render.renderToImage(*camera, 8, 4);
    EXPECT_EQ(drawn.pixel(3, 2), (Color{1, 0, 0, 1}));
    // A picture of the wrong size is not handed out.
    Image fallback = render.renderToImage(*camera, 6, 4);
    EXPECT_EQ(fallback.width, 6);
    EXPECT_EQ(fallback.pixel(0, 0), (Color{0, 0, 1, 1}));
    // A bad size is refused before the drawer is asked.
    EXPECT_TRUE(render.renderToImage(*camera, 0, 4).empty());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(render.renderRequestCount(), 2);

    render.setImageRenderer(nullptr);
    EXPECT_EQ(render.renderToImage(*camera, 8, 4).pixel(0, 0), (Color{0, 0, 1, 1}));
    EXPECT_EQ(asked, 2);
}
