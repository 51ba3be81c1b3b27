// The desktop's mouse, touch screen and keyboard turned into the same pointer and key events the
// headless runs inject: the mouse is pointer -1, fingers are 0 and up, y grows upwards from the
// bottom of the drawn surface, and keys go by the engine's names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/Input.h"
#include "engine/Math.h"

union SDL_Event;

namespace window {

// The engine's name for a key (SDL key code), "" for keys the game has no name for. The phone's
// back button arrives as "Escape", as it does on the device.
std::string keyName(int32_t sdlKeycode);

// A point in window coordinates (origin top-left, window points) on the drawn surface (origin
// bottom-left, pixels), for windows whose drawable size differs from their size in points.
engine::Vec2 windowToScreen(float x, float y, engine::Vec2 windowSize, engine::Vec2 drawableSize);

class InputPump {
public:
    explicit InputPump(engine::Input& input) : input(input) {}

    // Feeds one SDL event to the input. Mouse moves are gathered and sent once per frame (flush).
    void handle(const SDL_Event& event, engine::Vec2 windowSize, engine::Vec2 drawableSize);

    // What any system's events come to, positions already on the drawn surface: the mouse moved
    // (sent at the next flush), a mouse button (0 left, 1 right, 2 middle) went down or up, a
    // finger known to the system by `systemId` touched, moved or lifted, a key by the engine's
    // name ("" for keys the game has no name for; repeats are not new presses), the focus went.
    enum class FingerPhase { Down, Move, Up };
    void mouseMoved(engine::Vec2 position);
    void mouseButton(int button, bool pressed, engine::Vec2 position);
    void finger(int64_t systemId, FingerPhase phase, engine::Vec2 position);
    void key(const std::string& name, bool pressed, bool repeat);
    void focusLost();
    // Sends the last mouse move of the frame, if there was one.
    void flush();

    bool quitRequested() const { return quit; }
    // Pointer presses on the screen while an overlay (a full-screen ad) has them, instead of the game.
    struct Press {
        bool happened = false;
        engine::Vec2 position;
    };
    void divertPresses(bool on) { diverting = on; }
    Press takeDivertedPress();

private:
    int fingerIndex(int64_t sdlFinger, bool assign);
    void down(int id, engine::Vec2 p, int button);

    engine::Input& input;
    std::map<int64_t, int> fingers;  // SDL finger id -> the engine's finger id
    bool moved = false;
    engine::Vec2 movedTo;
    bool buttonsDown[3] = {};
    bool quit = false;
    bool diverting = false;
    Press diverted;
};

}  // namespace window
