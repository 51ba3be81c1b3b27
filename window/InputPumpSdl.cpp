// SDL's events for the input pump: the desktop window's mouse, fingers and keys.
#include <SDL.h>

#include "window/InputPump.h"

using namespace engine;

namespace window {

// Letters, digits and F1 to F12 each have codes in sequence, so the name comes from the distance
// to the first one: SDLK_c lies 2 past SDLK_a and gives "C", SDLK_F3 gives 1 + 2 and so "F3".
std::string keyName(int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
    if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
    if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(1 + key - SDLK_F1);
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return "Escape";
        // Both Enter keys share one name, so the game cannot tell them apart.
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

void InputPump::handle(const SDL_Event& e, Vec2 windowSize, Vec2 drawableSize) {
    // Side buttons and the like become -1, which mouseButton drops; the other values index its
    // buttonsDown.
    auto buttonIndex = [](uint8_t b) {
        return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
    };
    switch (e.type) {
        case SDL_QUIT:
            // Only noted here: the flag stays set for the owner to read through quitRequested.
            quit = true;
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost();
            return;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // the finger's own events carry it
            mouseMoved(windowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), windowSize,
                                      drawableSize));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also makes mouse events out of touches. Let in, they would press the mouse
            // pointer as well as the finger for a single touch.
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            Vec2 p = windowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), windowSize,
                                    drawableSize);
            mouseButton(buttonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN, p);
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as shares of the window, 0 to 1 from the top left, so
            // they scale straight to pixels without windowSize: y 0.25 on a surface 1200 pixels
            // high becomes 0.75 * 1200 = 900.
            Vec2 p{e.tfinger.x * drawableSize.x, (1.0f - e.tfinger.y) * drawableSize.y};
            finger(e.tfinger.fingerId,
                   e.type == SDL_FINGERDOWN     ? FingerPhase::Down
                   : e.type == SDL_FINGERMOTION ? FingerPhase::Move
                                                : FingerPhase::Up,
                   p);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A key without a name arrives as "" and is dropped by key() along with the repeats,
            // so holding a key down gives one press and one release.
            key(keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN, e.key.repeat != 0);
            return;
        }
        default:
            return;
    }
}

}  // namespace window
