/*
 * Keeps track of which mouse buttons and fingers are down and passes presses, moves and releases
 * on to the engine's input. A mouse move waits for flush, which the next button event also calls,
 * while finger moves go on at once. While presses are diverted, the latest one is kept for
 * takeDivertedPress and nothing is marked as down, so its release goes nowhere.
 */
#include "window/InputPump.h"

#include <algorithm>
#include <set>

using namespace engine;

namespace window {

Vec2 windowToScreen(float x, float y, Vec2 windowSize, Vec2 drawableSize) {
    // At two pixels a point, (100, 150) in an 800 by 600 window becomes (200, 1200 - 300 = 900).
    float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1.0f;
    float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1.0f;
    return {x * sx, drawableSize.y - y * sy};
}

int InputPump::fingerIndex(int64_t sdlFinger, bool assign) {
    auto it = fingers.find(sdlFinger);
    if (it != fingers.end()) return it->second;
    if (!assign) return -1;
    // The lowest free id is taken: with 0 and 2 in use, a new finger gets 1.
    std::set<int> used;
    for (auto& [k, v] : fingers) used.insert(v);
    int id = 0;
    while (used.count(id)) ++id;
    fingers[sdlFinger] = id;
    return id;
}

void InputPump::down(int id, Vec2 p, int button) {
    if (diverting) {
        diverted = {true, p};
        return;
    }
    input.pointerDown(id, p, button);
}

InputPump::Press InputPump::takeDivertedPress() {
    Press p = diverted;
    diverted = {};
    return p;
}

void InputPump::flush() {
    if (!moved) return;
    moved = false;
    input.pointerMove(Input::kMouse, movedTo);
}

void InputPump::mouseMoved(Vec2 p) {
    moved = true;
    movedTo = p;
}

void InputPump::mouseButton(int b, bool pressed, Vec2 p) {
    if (b < 0 || b > 2) return;
    // The waiting move goes first, so the game sees the pointer arrive before the button changes.
    flush();
    if (pressed) {
        if (buttonsDown[b]) return;
        if (!diverting) buttonsDown[b] = true;
        down(Input::kMouse, p, b);
    } else if (buttonsDown[b]) {
        buttonsDown[b] = false;
        input.pointerUp(Input::kMouse, p, b);
    }
}

void InputPump::finger(int64_t systemId, FingerPhase phase, Vec2 p) {
    if (phase == FingerPhase::Down) {
        if (diverting) {
            diverted = {true, p};
            return;
        }
        if (fingers.count(systemId)) return;
        down(fingerIndex(systemId, true), p, 0);
        return;
    }
    int id = fingerIndex(systemId, false);
    if (id < 0) return;
    if (phase == FingerPhase::Move) {
        input.pointerMove(id, p);
    } else {
        input.pointerUp(id, p, 0);
        fingers.erase(systemId);
    }
}

void InputPump::key(const std::string& name, bool pressed, bool repeat) {
    if (repeat || name.empty()) return;
    if (pressed)
        input.keyDown(name);
    else
        input.keyUp(name);
}

void InputPump::focusLost() {
    moved = false;
    // Releases that arrive after this find nothing down and are ignored, so releaseAll is not
    // followed by a second release.
    std::fill(std::begin(buttonsDown), std::end(buttonsDown), false);
    fingers.clear();
    input.releaseAll();
}

}  // namespace window
