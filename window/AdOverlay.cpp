/*
 * Lays out, draws and hit-tests the placeholder ads. The rectangle and text helpers work from the
 * screen size and the ad's state alone, so drawing and pressing share one geometry. A press is
 * tested against the same close rectangle that the drawing fills, and the same canClose() test
 * decides both whether the X is drawn and whether a press counts.
 */
#include "window/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "window/GlRenderer.h"

using namespace engine;

namespace window {

Rect adCloseRect(Vec2 screen) {
    // Never under 48 pixels, however small the screen. On 1080x1920 the side is 129.6 and the
    // margin 51.84, so the square starts at (898.56, 1738.56), in the top right since y grows
    // upwards.
    float side = std::max(48.0f, std::min(screen.x, screen.y) * 0.12f);
    float margin = side * 0.4f;
    return {screen.x - side - margin, screen.y - side - margin, side, side};
}

std::string adStatusText(const ShowingAd& ad) {
    if (!ad.canClose()) {
        // Rounded up, so 0.2 s left still reads 1 and the countdown doesn't show 0 while time
        // remains.
        int seconds = static_cast<int>(std::ceil(ad.secondsLeft));
        if (ad.format == AdFormat::Rewarded) return "Reward in " + std::to_string(seconds) + " s";
        return "Close in " + std::to_string(seconds) + " s";
    }
    return ad.format == AdFormat::Rewarded ? "Watched - tap X to collect" : "Tap X to close";
}

Rect bannerRect(Vec2 screen) {
    // A 1080-wide screen gives scale 3: a 960x150 strip starting at x = 60.
    float scale = screen.x / 360.0f;
    float w = std::min(screen.x, 320 * scale), h = 50 * scale;
    return {(screen.x - w) / 2, 0, w, h};
}

bool pressAd(AdNetworks& ads, Vec2 screen, Vec2 press) {
    auto ad = ads.showing();
    if (!ad || !ad->canClose() || !adCloseRect(screen).contains(press)) return false;
    return ads.closeShowing();
}

void drawAd(GlRenderer& renderer, const ShowingAd& ad, Vec2 screen) {
    static const Color kBackdrop[] = {{0.2f, 0.2f, 0.25f, 0.96f},
                                      {0.13f, 0.18f, 0.32f, 0.96f},
                                      {0.28f, 0.12f, 0.3f, 0.96f},
                                      {0.1f, 0.25f, 0.2f, 0.96f}};
    const char* titles[] = {"Banner", "Advertisement", "Rewarded video", "App-open ad"};
    // Both tables are indexed by the format's number, so their order must follow AdFormat's; the
    // clamp keeps the index within their four entries.
    int f = std::clamp(static_cast<int>(ad.format), 0, 3);
    float unit = std::min(screen.x, screen.y) / 20;
    renderer.beginOverlay(static_cast<int>(screen.x), static_cast<int>(screen.y));
    renderer.fillRect({0, 0, screen.x, screen.y}, kBackdrop[f]);
    Rect middle{screen.x * 0.1f, screen.y * 0.5f, screen.x * 0.8f, unit * 3};
    renderer.drawText(middle, titles[f], unit * 1.4f, Color::white(), TextAnchor::MiddleCenter, true);
    // Lower y is further down, so this line and the countdown sit below the title.
    renderer.drawText({middle.x, middle.y - unit * 2.5f, middle.width, unit * 2}, ad.placement, unit * 0.8f,
                      {1, 1, 1, 0.7f}, TextAnchor::MiddleCenter, false);
    renderer.drawText({middle.x, middle.y - unit * 5, middle.width, unit * 2}, adStatusText(ad), unit,
                      {1, 0.9f, 0.5f, 1}, TextAnchor::MiddleCenter, false);
    renderer.drawText({middle.x, unit, middle.width, unit * 2}, "simulated " + ad.network + " network", unit * 0.7f,
                      {1, 1, 1, 0.5f}, TextAnchor::MiddleCenter, false);
    if (ad.canClose()) {
        Rect close = adCloseRect(screen);
        renderer.fillRect(close, {1, 1, 1, 0.9f});
        renderer.drawText(close, "X", close.height * 0.6f, {0.1f, 0.1f, 0.1f, 1}, TextAnchor::MiddleCenter, true);
    }
}

void drawBanner(GlRenderer& renderer, Vec2 screen) {
    Rect r = bannerRect(screen);
    renderer.beginOverlay(static_cast<int>(screen.x), static_cast<int>(screen.y));
    renderer.fillRect(r, {0.15f, 0.15f, 0.15f, 0.92f});
    renderer.drawText(r, "Ad banner", r.height * 0.4f, {1, 1, 1, 0.8f}, TextAnchor::MiddleCenter, false);
}

}  // namespace window
