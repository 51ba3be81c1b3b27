// `aisle play` in a desktop window: the game drawn with SDL2 and OpenGL, played with the mouse,
// touch and keys, with sound; or, with --screenshot, a set time of play rendered to a PNG file.
// A script (the scenario file format's seed, frame, start and input steps) can drive the
// session, so a screenshot can be taken in the middle of a run.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/World.h"

namespace app {

class Bot;

int runWindowPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string windowPlayHelp();

// Puts the device pictures are taken on (screenshots, the gallery) on the world's simulated device.
void useRecordingDevice(engine::World& world);

// Whether a display can be opened (X11 or Wayland named in the environment, or an SDL video driver
// chosen explicitly).
bool displayAvailable();

// The input steps of a scenario file, played frame by frame into a running game.
class WindowScript {
public:
    struct Step {
        // wait, wait_until, press, release, tap, drag, key, button, click, bot, fail, add_score,
        // add_fat, network (flag: online), low_memory
        std::string kind;
        double seconds = 0;
        engine::Vec2 point;
        double amount = 0;
        std::string text;
        bool flag = false;  // bot: on or off; fail: the revive offer
    };

    // Null with `error` naming the step and what is wrong with it.
    static std::optional<WindowScript> parse(const std::string& jsonText, std::string& error);

    uint64_t seed = 1;
    double frame = 1.0 / 60;
    std::string start = "gameplay";  // or "splash"
    std::vector<Step> steps;
    // The device facts the script names (memory, processors, battery, charging, online); the
    // others stay as the window's device has them.
    struct DeviceFacts {
        std::optional<int> memoryMB, cpus;
        std::optional<float> battery;
        std::optional<bool> charging, online;
    } device;

    // Puts the script's device facts on the world's simulated device; call before content is built,
    // so the performance profile is chosen from them.
    void applyDevice(engine::World& world) const;

    // Called before each frame of `frameSeconds`: injects what the current step does this frame and
    // moves on to the next step when it is over. Problems (a button that is not there) go to `log`.
    void beforeFrame(engine::World& world, double frameSeconds);
    bool finished() const { return next >= steps.size(); }
    size_t currentStep() const { return next; }

private:
    bool condition(engine::World& world, const std::string& what) const;
    void runBot(engine::World& world);
    size_t next = 0;
    double stepTime = 0;  // seconds spent in the current step
    bool pressed = false;
    engine::Vec2 pointer, dragFrom;
    std::shared_ptr<Bot> bot;  // while a "bot" step has it play
};

}  // namespace app
