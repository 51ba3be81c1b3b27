/*
 * Ties one world to one drawing surface: it sizes the world's screen and UI to the surface, hooks
 * photo rendering and toasts into the world, and composes each frame. Surface changes come in
 * through resize, while beforeStep, run ahead of a game step, moves the safe area when a banner
 * comes or goes. Both rely on the last size and banner state kept in the view, so either can
 * change without losing the other.
 */
#include "window/GameView.h"

#include <algorithm>
#include <memory>

#include "engine/Ads.h"
#include "engine/Device.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "window/AdOverlay.h"
#include "window/ToastOverlay.h"

using namespace engine;

namespace window {

namespace {

bool bannerShows(World& world) {
    auto& ads = world.system<AdNetworks>();
    return ads.primary().bannerVisible() || ads.secondary().bannerVisible();
}

}  // namespace

GameView::GameView(GlRenderer& r, World& w, Vec2 surface) : renderer(r), world(w) {
    // The particles of a world drawn before (a gallery's earlier moment) must not shape this one's.
    renderer.resetParticles();
    resize(surface);
    // The callback holds the renderer and the world, not this view, so both must outlive it; the
    // destructor unhooks it.
    GlRenderer* drawer = &renderer;
    World* drawn = &world;
    world.system<RenderSystem>().setImageRenderer([drawer, drawn](Camera& camera, int width, int height) {
        return drawer->renderCamera(*drawn, camera, width, height);
    });
    world.system<Platform>().setToast(std::make_unique<WindowToast>(world));
}

GameView::~GameView() { world.system<RenderSystem>().setImageRenderer(nullptr); }

void fitScreen(World& world, Vec2 surface) {
    int width = std::max(1, static_cast<int>(surface.x)), height = std::max(1, static_cast<int>(surface.y));
    auto& screen = world.system<RenderSystem>().screen();
    Resolution before = screen.currentResolution();
    // Read before setDisplay replaces the size these shares are measured against. Rendering 500
    // wide on a 1000 wide display gives 0.5, so a new 800 wide display renders at 400.
    double kx = before.width > 0 ? static_cast<double>(screen.width()) / before.width : 1.0;
    double ky = before.height > 0 ? static_cast<double>(screen.height()) / before.height : 1.0;
    screen.setDisplay({width, height, 60}, screen.dpi());
    if (kx < 1.0 || ky < 1.0)
        screen.setResolution(std::max(1, static_cast<int>(width * std::min(kx, 1.0))),
                             std::max(1, static_cast<int>(height * std::min(ky, 1.0))));
    world.system<UISystem>().setScreenSize(width, height);
}

void fitSafeArea(World& world, Vec2 surface, bool banner) {
    Rect safe{0, 0, surface.x, surface.y};
    if (banner) {
        // The safe area's y counts up from the bottom: a 100 pixel banner on a 1920 high surface
        // leaves y 100, height 1820.
        float h = bannerRect(surface).height;
        safe.y = h;
        safe.height = std::max(0.0f, surface.y - h);
    }
    world.system<UISystem>().setSafeArea(safe);
}

void GameView::resize(Vec2 surface) {
    size = {std::max(1.0f, surface.x), std::max(1.0f, surface.y)};
    fitScreen(world, size);
    fitSafeArea(world, size, bannerInset);
}

void GameView::beforeStep() {
    bool banner = bannerShows(world);
    if (banner == bannerInset) return;
    bannerInset = banner;
    fitSafeArea(world, size, bannerInset);
}

void GameView::draw(InputPump* pump) {
    // Gathers the scene's lists first, since the particle step and drawFrame read them.
    renderer.prepare(world);
    renderer.stepParticles(world.time().deltaTime());
    renderer.drawFrame(world, static_cast<int>(size.x), static_cast<int>(size.y));
    auto& ads = world.system<AdNetworks>();
    if (auto ad = ads.showing()) {
        drawAd(renderer, *ad, size);
        if (pump) {
            auto press = pump->takeDivertedPress();
            if (press.happened) pressAd(ads, size, press.position);
        }
    } else if (bannerShows(world)) {
        drawBanner(renderer, size);
    }
    if (auto* toast = dynamic_cast<WindowToast*>(&world.system<Platform>().toast())) drawToast(renderer, *toast, size);
    if (pump) {
        // Drops a press no ad took, so it cannot land on a later one; showing() is asked again
        // because pressAd may have changed it.
        pump->takeDivertedPress();
        pump->divertPresses(ads.showing().has_value());
    }
    // Must come last: it deletes retired textures this frame's draws may still use.
    renderer.endFrame();
}

}  // namespace window
