// The desktop's mouse, fingers and keys reach the game as the same events headless runs inject.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/Input.h"
#include "engine/World.h"
#include "window/InputPump.h"

using namespace engine;
using namespace window;

namespace {

// This one size serves as both the window's size in points and its drawn size in pixels, so in
// these tests only the flip changes a coordinate: a window y becomes 960 - y.
const Vec2 kWindow{540, 960};

// The event starts zeroed, so the type alone tells a press from a release. A `which` of 0 stands
// for an ordinary mouse; SDL_TOUCH_MOUSEID marks the copy SDL makes of a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// SDL gives finger positions as fractions of the window from its top left corner, not in points as
// for the mouse, so x and y here run from 0 to 1.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Only the keycode is filled in, not the scancode, so the names have to come from the keycode.
SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

}  // namespace

TEST(InputPump, KeysGoByTheEngineNames) {
    // SDL's letter keycodes are the lower-case characters while the engine's names are upper case,
    // and two keycodes may share one name, as the phone's back key does with Escape.
    const std::pair<SDL_Keycode, const char*> cases[] = {
        {SDLK_PAGEUP, "PageUp"}, {SDLK_ESCAPE, "Escape"}, {SDLK_AC_BACK, "Escape"}, {SDLK_a, "A"},
        {SDLK_z, "Z"},           {SDLK_7, "7"},           {SDLK_F12, "F12"},        {SDLK_LEFT, "LeftArrow"},
        {SDLK_RETURN, "Return"}, {SDLK_SPACE, "Space"},
    };
    for (auto& [code, name] : cases) {
        EXPECT_EQ(keyName(code), name);
        // Matching the table is not enough: the engine must accept the name as well, or a game
        // asking for that key would never see it.
        EXPECT_TRUE(Input::isKeyName(name)) << name;
    }
    // A key without an engine name gives an empty string rather than an invented name.
    EXPECT_EQ(keyName(SDLK_CAPSLOCK), "");
}

TEST(InputPump, WindowPointsFlipToPixelsFromTheBottom) {
    Vec2 p = windowToScreen(10, 0, kWindow, kWindow);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 960);
    // A window drawn at twice its size in points (a high-density screen).
    Vec2 q = windowToScreen(100, 900, kWindow, {1080, 1920});
    // Two pixels a point: x is 100 * 2 = 200, and y is (960 - 900) * 2 = 120. The flip and the
    // scale both have to be applied.
    EXPECT_FLOAT_EQ(q.x, 200);
    EXPECT_FLOAT_EQ(q.y, 120);
}

// Buttons are passed on as they come, while a move is held back until flush() so that only the
// frame's last position goes out. The game sees the events after the next step.
TEST(InputPump, MouseDragsArriveAsPointerMinusOne) {
    World world;
    auto& input = world.system<Input>();
    InputPump pump(input);
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 860), kWindow, kWindow);
    pump.handle(mouseMotion(120, 860), kWindow, kWindow);
    pump.handle(mouseMotion(150, 860), kWindow, kWindow);  // moves in one frame are sent once
    pump.flush();
    world.step(1.0f / 60);
    // One down and one move: the move to 120 was replaced by the one to 150 before the flush.
    ASSERT_EQ(input.pointerEvents().size(), 2u);
    EXPECT_EQ(input.pointerEvents()[0].kind, PointerEvent::Kind::Down);
    EXPECT_EQ(input.pointerEvents()[0].pointerId, Input::kMouse);
    EXPECT_FLOAT_EQ(input.pointerEvents()[0].position.y, 100);
    EXPECT_EQ(input.pointerEvents()[1].kind, PointerEvent::Kind::Move);
    EXPECT_FLOAT_EQ(input.mousePosition().x, 150);
    EXPECT_TRUE(input.getMouseButton(0));

    // No flush() is called before this step, so a release must not depend on one to arrive.
    pump.handle(mouseButton(SDL_MOUSEBUTTONUP, 150, 860), kWindow, kWindow);
    pump.handle(mouseButton(SDL_MOUSEBUTTONUP, 150, 860), kWindow, kWindow);  // a second up is not passed on
    world.step(1.0f / 60);
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_EQ(input.pointerEvents().size(), 1u);
}

// SDL's finger ids can be any number, so the pump hands out the lowest free one from 0: 9001
// becomes 0 and 42 becomes 1. The mouse press is at the first finger's own place, (270, 240) in
// the window, and would count as a second press of the same touch if it were let through.
TEST(InputPump, FingersGetSmallIdsAndTheirOwnMouseCopiesAreDropped) {
    World world;
    auto& input = world.system<Input>();
    InputPump pump(input);
    pump.handle(finger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f), kWindow, kWindow);
    pump.handle(finger(SDL_FINGERDOWN, 42, 0.1f, 0.9f), kWindow, kWindow);
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 270, 240, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), kWindow, kWindow);
    world.step(1.0f / 60);
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    // The fractions become pixels from the bottom: 0.5 * 540 = 270 and (1 - 0.25) * 960 = 720.
    EXPECT_FLOAT_EQ(input.getTouch(0).position.x, 270);
    EXPECT_FLOAT_EQ(input.getTouch(0).position.y, 720);
    EXPECT_EQ(input.getTouch(1).fingerId, 1);
    EXPECT_FALSE(input.getMouseButton(0));

    pump.handle(finger(SDL_FINGERUP, 9001, 0.5f, 0.25f), kWindow, kWindow);
    // Stepping twice lets the lifted finger's touch run out, so the count of two below means
    // finger 42 and the new one.
    world.step(1.0f / 60);
    world.step(1.0f / 60);
    pump.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), kWindow, kWindow);  // the freed id is used again
    world.step(1.0f / 60);
    ASSERT_EQ(input.touchCount(), 2);
    bool reused = false;
    // The phase matters as well as the id: only a touch that has just begun proves that id 0
    // belongs to the new finger.
    for (auto& t : input.touches()) reused = reused || (t.fingerId == 0 && t.phase == TouchPhase::Began);
    EXPECT_TRUE(reused);
}

TEST(InputPump, KeysFocusLossAndQuit) {
    World world;
    auto& input = world.system<Input>();
    InputPump pump(input);
    pump.handle(key(SDL_KEYDOWN, SDLK_PAGEUP), kWindow, kWindow);
    pump.handle(key(SDL_KEYDOWN, SDLK_PAGEUP, true), kWindow, kWindow);  // the key repeating is not a new press
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), kWindow, kWindow);
    world.step(1.0f / 60);
    EXPECT_TRUE(input.getKeyDown("PageUp"));

    // The releases of whatever is held may go to another window once the focus is lost, so the
    // loss itself must let go of the keys and buttons, or they would stay down in the game.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    pump.handle(focus, kWindow, kWindow);
    world.step(1.0f / 60);
    EXPECT_FALSE(input.getKey("PageUp"));
    EXPECT_FALSE(input.getMouseButton(0));
    // After the loss, a new press is a press again rather than a second down of a held button.
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), kWindow, kWindow);
    world.step(1.0f / 60);
    EXPECT_TRUE(input.getMouseButtonDown(0));

    EXPECT_FALSE(pump.quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    pump.handle(quit, kWindow, kWindow);
    EXPECT_TRUE(pump.quitRequested());
}

// While presses are diverted, neither the down nor the up reaches the game, so a tap on the
// overlay cannot also press what lies under it.
TEST(InputPump, PressesGoToAnOverlayWhileItHoldsThem) {
    World world;
    auto& input = world.system<Input>();
    InputPump pump(input);
    pump.divertPresses(true);
    pump.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 40, 60), kWindow, kWindow);
    pump.handle(mouseButton(SDL_MOUSEBUTTONUP, 40, 60), kWindow, kWindow);
    world.step(1.0f / 60);
    EXPECT_TRUE(input.pointerEvents().empty());
    auto press = pump.takeDivertedPress();
    EXPECT_TRUE(press.happened);
    // The overlay gets the position already flipped, 960 - 60 = 900, as the game would.
    EXPECT_FLOAT_EQ(press.position.y, 900);
    // Taking the press clears it, so one tap is acted on once.
    EXPECT_FALSE(pump.takeDivertedPress().happened);
}
