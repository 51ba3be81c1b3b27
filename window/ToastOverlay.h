// Toasts in the window: the platform's toast service keeps the text it was asked to show (and still
// records it in the platform's event list, as the headless toast does), and the window draws it
// near the bottom of the screen for as long as a phone would keep it up.
#pragma once

#include <string>

#include "engine/Device.h"
#include "engine/Math.h"
#include "engine/World.h"

namespace window {

class GlRenderer;

class WindowToast : public engine::Toast {
public:
    explicit WindowToast(engine::World& world) : world(world) {}
    void show(const std::string& text, bool longDuration) override;
    // The text on screen now, or empty.
    std::string current() const;

private:
    engine::World& world;
    std::string text;
    double until = 0;
};

// Draws the toast, when one is up, over the frame just drawn.
void drawToast(GlRenderer& renderer, const WindowToast& toast, engine::Vec2 screen);

}  // namespace window
