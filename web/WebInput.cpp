/*
 * Turns the page's mouse, touch, key and focus events into calls on the window's input pump. The
 * browser calls plain functions, which find the live WebInput through one shared pointer that the
 * constructor sets and the destructor clears; with none alive, events are dropped. Positions pass
 * through toScreen and key codes through keyNameOfCode on their way to the pump. A phone's back
 * button takes another path: a script listener on the page's history calls the exported
 * aisle_back_pressed, which sends an Escape.
 */
#include "web/WebInput.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <map>

using namespace engine;

namespace web {

namespace {

// The newest WebInput, not owned. The destructor leaves the browser callbacks registered, so each
// of them must check for null.
WebInput* current = nullptr;

constexpr const char* kCanvas = "#canvas";

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!current) return EM_FALSE;
    Vec2 p = current->toScreen(e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        current->pump.mouseMoved(p);
        // Returning false leaves the event to the browser as well; true stops its default action.
        return EM_FALSE;
    }
    current->pump.mouseButton(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, p);
    return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    if (!current) return EM_FALSE;
    using Phase = window::InputPump::FingerPhase;
    // A cancelled touch counts as lifted, like an ended one; otherwise the finger would stay down
    // for the game.
    Phase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Phase::Down
                  : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Phase::Move
                                                       : Phase::Up;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that did not change. When one of two fingers lifts, the
        // other is in it too and must not be reported as up.
        if (!t.isChanged) continue;
        current->pump.finger(t.identifier, phase, current->toScreen(t.targetX, t.targetY));
    }
    // Taken, so the browser neither scrolls, zooms nor makes mouse events of the touches.
    return EM_TRUE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (!current) return EM_FALSE;
    std::string name = keyNameOfCode(e->code);
    // Keys the game has no name for stay with the browser. Named ones are taken from it, F5
    // included.
    if (name.empty()) return EM_FALSE;
    current->pump.key(name, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat != 0);
    return EM_TRUE;
}

// Once the focus is gone, the release of a held key goes elsewhere, so the pump is told here.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    if (current) current->pump.focusLost();
    return EM_FALSE;
}

}  // namespace

// Works on the physical key's code, not the letter of the layout: "KeyA" gives "A", "Digit7" gives
// "7", and F1 to F12 stay as they are. An empty result means the key is unknown.
std::string keyNameOfCode(const std::string& code) {
    if (code.size() == 4 && code.rfind("Key", 0) == 0 && code[3] >= 'A' && code[3] <= 'Z') return code.substr(3);
    if (code.size() == 6 && code.rfind("Digit", 0) == 0 && code[5] >= '0' && code[5] <= '9') return code.substr(5);
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' &&
        code.find_first_not_of("0123456789", 1) == std::string::npos) {
        // At most two digits get here, and at least one, so stoi can neither fail nor overflow.
        // "F13" and "F0" give an empty name.
        int n = std::stoi(code.substr(1));
        return n >= 1 && n <= 12 ? code : "";
    }
    // Browser code on the left, engine name on the right. Several codes may share a name, as both
    // Enter keys do.
    static const std::map<std::string, std::string> names{
        {"Escape", "Escape"},
        {"BrowserBack", "Escape"},
        {"Enter", "Return"},
        {"NumpadEnter", "Return"},
        {"Space", "Space"},
        {"Backspace", "Backspace"},
        {"Tab", "Tab"},
        {"Delete", "Delete"},
        {"Insert", "Insert"},
        {"Home", "Home"},
        {"End", "End"},
        {"PageUp", "PageUp"},
        {"PageDown", "PageDown"},
        {"ArrowUp", "UpArrow"},
        {"ArrowDown", "DownArrow"},
        {"ArrowLeft", "LeftArrow"},
        {"ArrowRight", "RightArrow"},
        {"ShiftLeft", "LeftShift"},
        {"ShiftRight", "RightShift"},
        {"ControlLeft", "LeftControl"},
        {"ControlRight", "RightControl"},
        {"AltLeft", "LeftAlt"},
        {"AltRight", "RightAlt"},
    };
    auto it = names.find(code);
    return it == names.end() ? "" : it->second;
}

WebInput::WebInput(window::InputPump& pump, std::function<Vec2()> drawable)
    : pump(pump), drawable(std::move(drawable)) {
    // Set before the callbacks are registered. A second WebInput takes over all events from the
    // first.
    current = this;
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    // Heard on the whole window, so a button pressed on the canvas and let go outside it is still
    // released.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onBlur);
    // The back button of a phone steps back in the page's history: one step is kept in hand, and
    // each use of it is the game's Escape.
    EM_ASM({
        history.pushState({aisle : 1}, "");
        window.addEventListener(
            "popstate", function() {
                // Going back used up the step in hand; without a new one the next press would
                // leave the page.
                history.pushState({aisle : 1}, "");
                Module.ccall("aisle_back_pressed", null, [], []);
            });
    });
}

WebInput::~WebInput() {
    // A newer WebInput may have taken the pointer over, and must keep it.
    if (current == this) current = nullptr;
}

// Events come in CSS pixels, while the game counts in the pixels of its drawable. Both sizes are
// asked for at each event, so a resize counts at once.
Vec2 WebInput::toScreen(double cssX, double cssY) const {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    Vec2 size = drawable();
    return window::windowToScreen(static_cast<float>(cssX), static_cast<float>(cssY),
                                  {static_cast<float>(cssWidth), static_cast<float>(cssHeight)}, size);
}

}  // namespace web

// The page's script calls this by name: extern "C" keeps the name plain, and EMSCRIPTEN_KEEPALIVE
// keeps the linker from dropping a function that no C++ code calls.
extern "C" EMSCRIPTEN_KEEPALIVE void aisle_back_pressed() {
    if (!web::current) return;
    // The history event has no matching release, so press and release are sent together; otherwise
    // Escape would stay held.
    web::current->pump.key("Escape", true, false);
    web::current->pump.key("Escape", false, false);
}
