#include "window/InputPump.h"

#include <SDL.h>

#include <algorithm>
#include <set>

using namespace engine;

namespace window {

std::string keyName(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(1 + key - SDLK_F1);
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return "Escape";
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "Return";
        case SDLK_SPACE:
            return "Space";
        case SDLK_BACKSPACE:
            return "Backspace";
        case SDLK_TAB:
            return "Tab";
        case SDLK_DELETE:
            return "Delete";
        case SDLK_INSERT:
            return "Insert";
        case SDLK_HOME:
            return "Home";
        case SDLK_END:
            return "End";
        case SDLK_PAGEUP:
            return "PageUp";
        case SDLK_PAGEDOWN:
            return "PageDown";
        case SDLK_UP:
            return "UpArrow";
        case SDLK_DOWN:
            return "DownArrow";
        case SDLK_LEFT:
            return "LeftArrow";
        case SDLK_RIGHT:
            return "RightArrow";
        case SDLK_LSHIFT:
            return "LeftShift";
        case SDLK_RSHIFT:
            return "RightShift";
        case SDLK_LCTRL:
            return "LeftControl";
        case SDLK_RCTRL:
            return "RightControl";
        case SDLK_LALT:
            return "LeftAlt";
        case SDLK_RALT:
            return "RightAlt";
        default:
            return "";
    }
}

Vec2 windowToScreen(float x, float y, Vec2 windowSize, Vec2 drawableSize) {
    float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1.0f;
    float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1.0f;
    return {x * sx, drawableSize.y - y * sy};
}

int InputPump::fingerIndex(int64_t sdlFinger, bool assign) {
    auto it = fingers.find(sdlFinger);
    if (it != fingers.end()) return it->second;
    if (!assign) return -1;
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

void InputPump::handle(const SDL_Event& e, Vec2 windowSize, Vec2 drawableSize) {
    auto mouseButton = [](uint8_t b) {
        return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
    };
    switch (e.type) {
        case SDL_QUIT:
            quit = true;
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                moved = false;
                std::fill(std::begin(buttonsDown), std::end(buttonsDown), false);
                fingers.clear();
                input.releaseAll();
            }
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // the finger's own events carry it
            moved = true;
            movedTo = windowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), windowSize,
                                     drawableSize);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            int b = mouseButton(e.button.button);
            if (b < 0) return;
            flush();
            Vec2 p = windowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), windowSize,
                                    drawableSize);
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                if (buttonsDown[b]) return;
                if (!diverting) buttonsDown[b] = true;
                down(Input::kMouse, p, b);
            } else if (buttonsDown[b]) {
                buttonsDown[b] = false;
                input.pointerUp(Input::kMouse, p, b);
            }
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            Vec2 p{e.tfinger.x * drawableSize.x, (1.0f - e.tfinger.y) * drawableSize.y};
            if (e.type == SDL_FINGERDOWN) {
                if (diverting) {
                    diverted = {true, p};
                    return;
                }
                if (fingers.count(e.tfinger.fingerId)) return;
                down(fingerIndex(e.tfinger.fingerId, true), p, 0);
                return;
            }
            int id = fingerIndex(e.tfinger.fingerId, false);
            if (id < 0) return;
            if (e.type == SDL_FINGERMOTION) {
                input.pointerMove(id, p);
            } else {
                input.pointerUp(id, p, 0);
                fingers.erase(e.tfinger.fingerId);
            }
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;
            std::string name = keyName(e.key.keysym.sym);
            if (name.empty()) return;
            if (e.type == SDL_KEYDOWN)
                input.keyDown(name);
            else
                input.keyUp(name);
            return;
        }
        default:
            return;
    }
}

}  // namespace window
