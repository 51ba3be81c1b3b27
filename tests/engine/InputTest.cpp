// Input: injected pointer and key events taking effect at the next frame, touch phases over frames,
// the mouse and fingers kept apart, one-frame flags, and bad input reported without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/World.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Counts lines instead of only finding one, because the tests need "exactly once" and "not at
// all". The level has to match too, so a warning does not pass for an error.
size_t countLogged(World& world, LogLevel level, const std::string& fragment) {
    size_t n = 0;
    for (auto& line : world.log().lines())
        if (line.level == level && line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

// Injected events are queued and take effect in frame(), so each test alternates between
// injecting, stepping and reading. The aliases further down reuse this class under other names,
// which groups the tests without a second fixture. input comes after world because its initialiser
// uses it.
class InputFixture : public ::testing::Test {
protected:
    void frame() { world.step(kFrame); }
    World world;
    Input& input = world.system<Input>();
};

// Reads key flags from every stage of a frame, and can inject from its update.
class KeyProbe : public Component {
public:
    // Entries read like "update@4": the stage, then the number of the frame in which the key
    // counted as just pressed.
    std::vector<std::string> seen;
    bool pressFromUpdate = false;

    void fixedUpdate() override { note("fixed"); }
    void update() override {
        note("update");
        if (pressFromUpdate) world().system<Input>().pressKey("Space");
        // Cleared in the same update, so a single press is injected and later frames are not
        // disturbed by more.
        pressFromUpdate = false;
    }
    void lateUpdate() override { note("late"); }

private:
    // Writes nothing when the flag is off, so an empty list means that no stage saw the press.
    void note(const char* stage) {
        if (world().system<Input>().getKeyDown("Space"))
            seen.push_back(std::string(stage) + "@" + std::to_string(world().time().frameCount()));
    }
};

}  // namespace

using InputPointers = InputFixture;

TEST_F(InputPointers, MouseAndFingersUpdateTheirOwnState) {
    input.pointerDown(Input::kMouse, {10, 20});
    EXPECT_FALSE(input.getMouseButton(0)) << "nothing changes before the next frame";
    EXPECT_EQ(input.pendingCount(), 1u);
    frame();
    EXPECT_EQ(input.mousePosition(), (Vec2{10, 20}));
    EXPECT_TRUE(input.getMouseButtonDown(0));
    EXPECT_TRUE(input.getMouseButton(0));
    EXPECT_FALSE(input.getMouseButton(1));
    EXPECT_EQ(input.touchCount(), 0) << "the mouse is not a finger";

    input.pointerDown(0, {30, 40});
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).fingerId, 0);
    EXPECT_EQ(input.getTouch(0).position, (Vec2{30, 40}));
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.mousePosition(), (Vec2{10, 20})) << "a finger does not move the mouse";
    EXPECT_FALSE(input.getMouseButtonDown(0)) << "down lasts one frame";
    EXPECT_TRUE(input.getMouseButton(0));

    // Button 0 goes up and button 1 goes down within one frame. Both changes show, and the
    // position is that of the later event.
    input.pointerUp(Input::kMouse, {15, 25});
    input.pointerDown(Input::kMouse, {16, 26}, 1);
    frame();
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_FALSE(input.getMouseButton(0));
    EXPECT_TRUE(input.getMouseButtonDown(1));
    EXPECT_EQ(input.mousePosition(), (Vec2{16, 26}));
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputPointers, TouchPhasesAcrossFrames) {
    input.pointerDown(0, {100, 100});
    frame();
    input.pointerDown(1, {500, 500});
    frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.getTouch(1).phase, TouchPhase::Began);

    // Three moves in one frame. For finger 0 the delta runs from the last frame's position, (100,
    // 100) to (110, 103), which gives (10, 3); measured from the previous move it would have been
    // (5, 3).
    input.pointerMove(0, {105, 100});
    input.pointerMove(0, {110, 103});
    input.pointerMove(1, {500, 500});
    frame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.getTouch(0).position, (Vec2{110, 103}));
    EXPECT_EQ(input.getTouch(0).deltaPosition, (Vec2{10, 3})) << "all of this frame's moves";
    EXPECT_EQ(input.getTouch(1).phase, TouchPhase::Stationary) << "a move to the same place is no move";

    // The lift carries a position of its own. From (110, 103) to (120, 103) it adds a last delta
    // of (10, 0), shown together with the Ended phase.
    input.pointerUp(0, {120, 103});
    frame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.getTouch(0).position, (Vec2{120, 103}));
    EXPECT_EQ(input.getTouch(0).deltaPosition, (Vec2{10, 0}));
    frame();
    ASSERT_EQ(input.touchCount(), 1) << "an ended touch leaves the list the frame after";
    // getTouch takes a place in the list, not a finger id: finger 1 has moved up to index 0.
    EXPECT_EQ(input.getTouch(0).fingerId, 1);
}

TEST_F(InputPointers, TapWithinOneFrameIsSeenAsBeganThenEnded) {
    // A touch shows one phase per frame, so the lift is held back. The first frame applies the
    // down and the move and stops at (104, 100) with two events. The second applies the lift at
    // (106, 100) with one event, so code that reads the input once per frame misses neither phase.
    input.pointerDown(0, {100, 100});
    input.pointerMove(0, {104, 100});
    input.pointerUp(0, {106, 100});
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.getTouch(0).position, (Vec2{104, 100}));
    ASSERT_EQ(input.pointerEvents().size(), 2u);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.getTouch(0).position, (Vec2{106, 100}));
    ASSERT_EQ(input.pointerEvents().size(), 1u);
    EXPECT_EQ(input.pointerEvents()[0].kind, PointerEvent::Kind::Up);
    frame();
    EXPECT_EQ(input.touchCount(), 0);

    // Lifted and put down again in one frame: the new touch begins the frame after the end.
    input.pointerDown(0, {1, 1});
    frame();
    frame();
    // The first frame shows only the end of the old touch. The new press waits one frame more,
    // otherwise the Ended phase of a finger reused at once would be lost.
    input.pointerUp(0, {1, 1});
    input.pointerDown(0, {9, 9});
    frame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.getTouch(0).position, (Vec2{9, 9}));
}

TEST_F(InputPointers, MouseDownAndUpInOneFrameGiveBothFlags) {
    // Unlike a touch, a mouse button has separate down and up flags, so nothing needs to be spread
    // over two frames. Both flags are set and the button ends up not held.
    input.pointerDown(Input::kMouse, {1, 1});
    input.pointerUp(Input::kMouse, {2, 2});
    frame();
    EXPECT_TRUE(input.getMouseButtonDown(0));
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_FALSE(input.getMouseButton(0));
    EXPECT_EQ(input.mousePosition(), (Vec2{2, 2}));
}

TEST_F(InputPointers, ReleaseAllEndsEverything) {
    input.pointerDown(0, {1, 1});
    input.pointerDown(Input::kMouse, {2, 2});
    input.keyDown("LeftShift");
    frame();
    // Lets go of the finger, the mouse button and the key at once. The results are read after the
    // next frame, as with any other injected event.
    input.releaseAll();
    frame();
    EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_TRUE(input.getKeyUp("LeftShift"));
    EXPECT_FALSE(input.anyKey());
    // The canceled mark is what sets these releases apart from ordinary ones for whoever reads the
    // events.
    for (const PointerEvent& e : input.pointerEvents()) EXPECT_TRUE(e.canceled);
    EXPECT_EQ(countLogged(world, LogLevel::Warning, "input:"), 0u);
}

using InputKeys = InputFixture;

TEST_F(InputKeys, DownAndUpLastExactlyOneFrame) {
    // getKey stays true for as long as the key is held, while getKeyDown and getKeyUp each mark
    // only the frame in which the state changed.
    input.keyDown("PageUp");
    frame();
    EXPECT_TRUE(input.getKeyDown("PageUp"));
    EXPECT_TRUE(input.getKey("PageUp"));
    EXPECT_TRUE(input.anyKeyDown());
    frame();
    EXPECT_FALSE(input.getKeyDown("PageUp"));
    EXPECT_TRUE(input.getKey("PageUp"));
    input.keyDown("PageUp");  // a repeat while held is no new press
    frame();
    EXPECT_FALSE(input.getKeyDown("PageUp"));
    input.keyUp("PageUp");
    frame();
    EXPECT_TRUE(input.getKeyUp("PageUp"));
    EXPECT_FALSE(input.getKey("PageUp"));
    frame();
    EXPECT_FALSE(input.getKeyUp("PageUp"));
}

TEST_F(InputKeys, PressKeyIsDownOneFrameAndUpTheNext) {
    // One call gives a whole press spread over two frames: down and held in the first, up and no
    // longer held in the second.
    input.pressKey("Escape");
    frame();
    EXPECT_TRUE(input.getKeyDown("Escape"));
    EXPECT_TRUE(input.getKey("Escape"));
    frame();
    EXPECT_FALSE(input.getKeyDown("Escape"));
    EXPECT_TRUE(input.getKeyUp("Escape"));
    EXPECT_FALSE(input.getKey("Escape"));
    frame();
    EXPECT_FALSE(input.getKeyUp("Escape"));
    EXPECT_FALSE(input.anyKey());
}

TEST_F(InputKeys, FlagsHoldForTheWholeFrameAndMidFrameInjectionWaits) {
    // Half of the 0.02 s step used below, so each frame runs two fixed updates. That is why
    // "fixed" appears twice per frame in the expected lists.
    world.time().setFixedDeltaTime(0.01f);
    auto* probe = world.createObject("Probe")->addComponent<KeyProbe>();
    input.pressKey("Space");
    world.step(0.02f);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"fixed@1", "fixed@1", "update@1", "late@1"}));
    probe->seen.clear();
    // Frame 2 only lets the first press end. The probe then presses the key during frame 3, whose
    // late stage must not see it yet, and the flag appears from the first fixed update of frame 4.
    world.step(0.02f);
    probe->pressFromUpdate = true;
    world.step(0.02f);
    EXPECT_TRUE(probe->seen.empty()) << "a press made during update waits for the next frame";
    world.step(0.02f);
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"fixed@4", "fixed@4", "update@4", "late@4"}));
}

TEST_F(InputKeys, EveryListedNameIsAccepted) {
    // Holds down every listed key in the same frame, so the list and the check on names have to
    // agree completely.
    for (const std::string& name : Input::keyNames()) input.keyDown(name);
    frame();
    for (const std::string& name : Input::keyNames()) EXPECT_TRUE(input.getKeyDown(name)) << name;
    EXPECT_EQ(countLogged(world, LogLevel::Error, "input:"), 0u);
}

using InputBadInput = InputFixture;

TEST_F(InputBadInput, IsReportedAndQueuesNothing) {
    // Key names have to match exactly. "Esc" and "escape" are refused, although "Escape" works in
    // the tests above.
    struct Case {
        const char* name;
        std::function<void(Input&)> call;
        const char* message;
    } cases[] = {
        {"unknown key", [](Input& i) { i.keyDown("Esc"); }, "keyDown: unknown key name \"Esc\""},
        {"empty key", [](Input& i) { i.pressKey(""); }, "pressKey: unknown key name \"\""},
        {"lower-case key", [](Input& i) { i.keyUp("escape"); }, "keyUp: unknown key name \"escape\""},
        {"pointer id",
         [](Input& i) {
             i.pointerDown(-2, {1, 1});
         },
         "pointer id -2 is neither the mouse"},
        {"position",
         [](Input& i) {
             i.pointerMove(0, {std::nanf(""), 1});
         },
         "position of pointer 0 is not a finite number"},
        {"mouse button",
         [](Input& i) {
             i.pointerUp(Input::kMouse, {1, 1}, 3);
         },
         "mouse button 3 does not exist"},
    };
    for (const auto& c : cases) {
        // No frame runs here, so the request has to be refused at the call itself and must leave
        // nothing queued. The log is not cleared between rows, so the count of 1 relies on each
        // message being different.
        c.call(input);
        EXPECT_EQ(input.pendingCount(), 0u) << c.name;
        EXPECT_EQ(countLogged(world, LogLevel::Error, c.message), 1u) << c.name;
    }
}

TEST_F(InputBadInput, ImpossibleSequencesAreWarnedAndIgnored) {
    // Each of these calls is well formed by itself and is accepted into the queue. That it does
    // not fit the current state shows only when the frame applies it, hence warnings and not
    // errors.
    input.pointerUp(0, {1, 1});
    input.pointerMove(2, {1, 1});
    input.pointerDown(1, {1, 1});
    input.pointerUp(Input::kMouse, {1, 1});
    frame();
    // Finger 1 is still down from the frame before. This second press is dropped whole: the touch
    // stays at (1, 1), and no pointer event is left for this frame.
    input.pointerDown(1, {5, 5});
    frame();
    EXPECT_EQ(countLogged(world, LogLevel::Warning, "finger 0 went up while not down"), 1u);
    EXPECT_EQ(countLogged(world, LogLevel::Warning, "finger 2 moved while not down"), 1u);
    EXPECT_EQ(countLogged(world, LogLevel::Warning, "finger 1 went down while already down"), 1u);
    EXPECT_EQ(countLogged(world, LogLevel::Warning, "mouse button 0 went up while not held"), 1u);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.getTouch(0).position, (Vec2{1, 1}));
    EXPECT_TRUE(input.pointerEvents().empty());
}

TEST_F(InputBadInput, ReadingOutOfRangeOrUnknownNamesDoesNoHarm) {
    // Asking for a touch that is not there logs an error and returns one with finger id -1, so the
    // caller gets a value it can recognise.
    Touch t = input.getTouch(0);
    EXPECT_EQ(t.fingerId, -1);
    EXPECT_EQ(countLogged(world, LogLevel::Error, "getTouch(0) with 0 touches"), 1u);
    EXPECT_FALSE(input.getMouseButton(-1));
    EXPECT_FALSE(input.getMouseButtonDown(7));
    EXPECT_FALSE(input.getKeyDown("Escpe"));
    // The same misspelt name through a different call. The report is kept per name and not per
    // call, so a check made every frame does not flood the log.
    EXPECT_FALSE(input.getKey("Escpe"));
    EXPECT_EQ(countLogged(world, LogLevel::Error, "unknown key name \"Escpe\""), 1u) << "reported once per name";
}
