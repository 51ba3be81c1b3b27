/*
 * Holds one toast at a time as a text and a deadline in the world's unscaled time. `drawToast`
 * asks for the current text each time and paints a dark band with it, or nothing once the deadline
 * has passed.
 */
#include "window/ToastOverlay.h"

#include <algorithm>

#include "window/GlRenderer.h"

using namespace engine;

namespace window {

namespace {

// How long a phone keeps a short and a long toast up, in seconds.
constexpr double kShortToast = 2.0;
constexpr double kLongToast = 3.5;

}  // namespace

void WindowToast::show(const std::string& shown, bool longDuration) {
    world.system<Platform>().events().add("toast", {{"text", shown}, {"long", longDuration}});
    // A new toast replaces the one showing and restarts the clock.
    text = shown;
    until = world.time().unscaledTime() + (longDuration ? kLongToast : kShortToast);
}

std::string WindowToast::current() const { return world.time().unscaledTime() < until ? text : std::string(); }

void drawToast(GlRenderer& renderer, const WindowToast& toast, Vec2 screen) {
    std::string text = toast.current();
    if (text.empty()) return;
    // On a 1080 by 1920 screen the band is 972 wide and 153.6 high.
    float width = screen.x * 0.9f, height = std::max(48.0f, screen.y * 0.08f);
    Rect box{(screen.x - width) / 2, screen.y * 0.12f, width, height};
    renderer.beginOverlay(static_cast<int>(screen.x), static_cast<int>(screen.y));
    renderer.fillRect(box, {0.1f, 0.1f, 0.1f, 0.85f});
    renderer.drawText(box, text, height * 0.22f, {1, 1, 1, 1}, TextAnchor::MiddleCenter, true);
}

}  // namespace window
