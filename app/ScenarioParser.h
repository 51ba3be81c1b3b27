// The scenario file (docs/scenarios.md) read into a checked plan: every field, every step and every
// layout file is read and checked before the game starts, so that a bad file is refused with the
// place and the reason and nothing runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Transcript.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Math.h"
#include "engine/Store.h"

namespace app {

constexpr double kScenarioMaxSeconds = 86400.0;  // longest wait, drag or timeout: a day of game time
constexpr double kScenarioDefaultTimeout = 60.0;
// The most frames one file may run, counting every wait and drag and every wait_until to its
// timeout: about 4.6 hours of game time at 60 frames a second. A file asking for more is refused
// before anything runs, so that no script runs for hours by mistake.
constexpr long long kScenarioMaxFrames = 1'000'000;

// A problem in the scenario file: where (a field or a step) and what.
struct BadScenario {
    std::string where;
    std::string problem;
};

struct NetworkAds {
    bool interstitial = true;
    bool rewarded = true;
    bool banner = true;
    bool appOpen = true;
};

// What the simulated ad networks have in stock, and how a viewer treats a rewarded ad.
struct AdsSettings {
    NetworkAds primary;
    NetworkAds secondary;
    std::string reward = "earn";
};

struct DeviceSettings {
    DeviceSettings() { profile.systemMemoryMB = 8192; }
    engine::DeviceProfile profile;
    int screenWidth = 1080;
    int screenHeight = 1920;
    // The part of the screen clear of notches, in pixels from the bottom-left; none: the whole screen.
    std::optional<engine::Rect> safeArea;
};

struct RemoteSettings {
    bool ready = false;
    std::map<std::string, std::string> values;
};

struct Layout {
    std::string file;
    engine::Json tree;
};

struct ClockChange {
    bool relative = false;
    int64_t ticks = 0;
    engine::DateTime absolute;
};

enum class StepKind {
    Wait,
    WaitUntil,
    Press,
    Release,
    Drag,
    Tap,
    Button,
    Click,
    Key,
    Clock,
    Network,
    Device,
    Ads,
    LowMemory,
    Foreground,
    Relaunch,
    Dump,
    Expect,
    AddScore,
    Store,
    Call,
    Fail,
    TempCoins,
    AdRequest
};

using StoreEntries = std::vector<std::pair<std::string, engine::StoreValue>>;

struct Step {
    StepKind kind = StepKind::Wait;
    std::string name;
    double seconds = 0;
    double timeout = kScenarioDefaultTimeout;
    double amount = 0;
    engine::Vec2 point;
    bool flag = false;  // network, foreground; revive for fail
    bool video = false;
    std::string text;  // condition, path, call, key, dump kind
    std::string path;  // object dumps
    ClockChange clock;
    OrderedJson json;  // expectations, ad changes
    StoreEntries store;
    DeviceSettings device;  // the whole device after a device step
};

struct Scenario {
    std::string file;
    uint64_t seed = 1;
    double frame = 1.0 / 60.0;
    engine::DateTime clock = *engine::DateTime::make(2024, 3, 1, 12, 0, 0);
    std::optional<std::string> dataDir;
    StoreEntries store;
    DeviceSettings device;
    RemoteSettings remote;
    AdsSettings ads;
    std::map<std::string, std::vector<Layout>> levels;
    bool startInGameplay = false;
    // Animator triggers, bools and played states as "anim" lines (off: transcripts without them).
    bool animEvents = false;
    std::vector<Step> steps;
};

// The frames a wait or drag of that many seconds runs at that frame time: the seconds divided by
// the frame time, rounded to the nearest, at least one for any time above 0.
long long framesFor(double seconds, double frame);

// Reads and checks the file; a BadScenario names what is wrong.
Scenario loadScenario(const std::string& file);
// The same for a text already read; layout files are looked for beside baseDir.
Scenario parseScenarioText(const std::string& text, const std::string& file, const std::string& baseDir);

// "YYYY-MM-DDTHH:MM(:SS(.mmm))" with 'T' or a space; nothing when it is not one or names no real time.
std::optional<engine::DateTime> parseAbsoluteClock(const std::string& text);
// "+8h", "-30m", "+1d12h", "+1.5s", "+250ms" as signed ticks; nothing when it is not one or moves
// the clock further than its whole range.
std::optional<int64_t> parseRelativeClock(const std::string& text);

// Applies an `ads` object the parser has already checked.
void applyAds(const OrderedJson& j, AdsSettings& a);

}  // namespace app
