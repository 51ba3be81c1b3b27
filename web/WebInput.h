// The page's touches, mouse and keys into the window's input pump: positions in CSS pixels become
// the canvas's device pixels from its bottom-left, each finger keeps its own id while it is down,
// key codes get the engine's names, and the phone's back button (a step back in the page's
// history) arrives as "Escape", as it does on the device.
#pragma once

#include <functional>
#include <string>

#include "engine/Math.h"
#include "window/InputPump.h"

namespace web {

// The engine's name for a KeyboardEvent.code ("KeyA", "ArrowUp", ...); "" when the game has none.
std::string keyNameOfCode(const std::string& code);

class WebInput {
public:
    // `drawable` tells the canvas's size in device pixels at the time of each event.
    WebInput(window::InputPump& pump, std::function<engine::Vec2()> drawable);
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    window::InputPump& pump;
    // A point in the canvas's CSS pixels (origin top-left) on the drawn surface.
    engine::Vec2 toScreen(double cssX, double cssY) const;

private:
    std::function<engine::Vec2()> drawable;
};

}  // namespace web
