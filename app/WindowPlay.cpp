/*
 * Plays the game in a window, or draws one picture of it, from the command line to the exit
 * status. The options and the script are checked first, then the data directory is locked, the
 * window opened and the game created inside it, and a loop runs frames until the window closes or
 * the picture is written. A frame takes window events, then input from the script or the bot, then
 * one game step, then drawing. A script is parsed whole into a flat list of steps, and a cursor
 * with a clock for the current step walks that list, one call before a game step. Tear-down lets
 * go of whatever refers to the world before the world, and of the world before the window.
 */
#include "app/WindowPlay.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Args.h"
#include "app/Bot.h"
#include "app/BotDriver.h"
#include "app/FrameMeter.h"
#include "app/Paths.h"
#include "app/WindowSession.h"
#include "appearance/UpdateDress.h"
#include "engine/Ads.h"
#include "engine/Audio.h"
#include "engine/DataDirLock.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "session/Game.h"
#include "window/AdOverlay.h"
#include "window/InputPump.h"
#include "window/Png.h"
#include "window/SceneExtent.h"
#include "window/ScenePace.h"
#include "window/SdlAudio.h"

using namespace engine;

namespace app {

namespace {

// One table serves both the parsing and the help text, so an option added here appears in both.
// The second field says whether the option takes a value. The defaults in the texts are plain
// words: the real ones are set where the options are read and must be changed along with them.
const std::vector<OptionSpec>& windowOptions() {
    static const std::vector<OptionSpec> optionList{
        {"headless", false, "play without a window (see aisle play --headless --help)"},
        {"seed", true, "seed of the random source (default 1, or the script's)"},
        {"data", true, "directory of the saved progress (default $XDG_DATA_HOME/aisle)"},
        {"content", true, "content directory (default: found next to the executable)"},
        {"width", true, "window width in pixels (default 540)"},
        {"height", true, "window height in pixels (default 960)"},
        {"screenshot", true, "draw the game, write this PNG file and exit"},
        {"after", true, "with --screenshot: seconds of game time before the picture (default 5)"},
        {"script", true, "a scenario file whose input steps drive the session"},
        {"bot", true, "greedy: a bot plays level after level in the window, for watching"},
        {"samples", true,
         "multisample anti-aliasing: 0, 2, 4 or 8 samples a pixel (default 4; 0 when played on a software "
         "rasteriser)"},
        {"scene-scale", true,
         "auto (default): on a software rasteriser, the 3D scene is drawn smaller while frames miss their "
         "pace; or a share of the window's width and height from 0.25 to 1, kept"},
        {"help", false, "show this help"},
    };
    return optionList;
}

// A reference that is empty counts as not shown, so the screens of a level controller can be
// passed without a check.
bool shown(const Ref<Object>& o) { return o && o->activeInHierarchy(); }

// ok tells whether the file could be opened. An empty file therefore gives ok and an empty text,
// which the script parser then turns down as not being a JSON object.
std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// A driver named in SDL_VIDEODRIVER decides alone: with "x11" the answer is yes even when DISPLAY
// is unset, and opening the window then shows whether it works. The two drivers that show nothing
// on a screen count as no display. A variable that is set but empty is treated as unset.
bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) {
        std::string d = driver;
        return d != "dummy" && d != "offscreen";
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// Checks the whole script before anything is played, so a mistake in the last step is reported at
// once and not minutes into a session. On failure the result is empty and error holds the reason,
// without the file name, which the caller adds.
std::optional<WindowScript> WindowScript::parse(const std::string& jsonText, std::string& error) {
    // With exceptions switched off, malformed text comes back as a discarded value, so this one
    // test covers both broken JSON and a valid list or number.
    nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the script is not a JSON object";
        return std::nullopt;
    }
    WindowScript script;
    if (j.contains("seed")) {
        if (!j["seed"].is_number_unsigned()) {
            error = "\"seed\" must be a whole number, 0 or more";
            return std::nullopt;
        }
        script.seed = j["seed"].get<uint64_t>();
    }
    if (j.contains("frame")) {
        // The upper bound is the same 0.25 s that the play loop allows for a measured frame, so a
        // script cannot ask for a longer game step than a slow machine would produce.
        if (!j["frame"].is_number() || !(j["frame"].get<double>() > 0 && j["frame"].get<double>() <= 0.25)) {
            error = "\"frame\" must be a number of seconds above 0 and at most 0.25";
            return std::nullopt;
        }
        script.frame = j["frame"].get<double>();
    }
    if (j.contains("start")) {
        if (!j["start"].is_string() || (j["start"] != "splash" && j["start"] != "gameplay")) {
            error = "\"start\" must be \"splash\" or \"gameplay\"";
            return std::nullopt;
        }
        script.start = j["start"].get<std::string>();
    } else {
        script.start = "splash";
    }
    if (j.contains("device")) {
        const auto& d = j["device"];
        // Returns an empty optional so that a check can set the error and leave parse in one
        // statement; fail does the same for steps below.
        auto bad = [&](const std::string& why) {
            error = "\"device\": " + why;
            return std::nullopt;
        };
        if (!d.is_object()) return bad("must be an object of device facts");
        for (auto it = d.begin(); it != d.end(); ++it) {
            const std::string& key = it.key();
            const auto& v = it.value();
            // The range is tested on the wide type before the value is narrowed to int. A fact
            // that is not given stays unset, and applyDevice then leaves that part of the profile
            // alone.
            if (key == "memory_mb" || key == "cpus") {
                if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > (1 << 20))
                    return bad("\"" + key + "\" must be a whole number from 1 to 1048576");
                (key == "cpus" ? script.device.cpus : script.device.memoryMB) = v.get<int>();
            } else if (key == "battery") {
                if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
                    return bad("\"battery\" must be a level from 0 to 1");
                script.device.battery = v.get<float>();
            } else if (key == "charging" || key == "online") {
                if (!v.is_boolean()) return bad("\"" + key + "\" must be true or false");
                (key == "charging" ? script.device.charging : script.device.online) = v.get<bool>();
            } else if (key != "language" && key != "screen" && key != "safe_area") {
                // The names language, screen and safe_area pass without their values being looked
                // at and change nothing here, so a script that carries them still loads. Any other
                // name is an error, which catches misspellings.
                return bad("unknown fact \"" + key + "\" (memory_mb, cpus, battery, charging, online)");
            }
        }
    }
    // A script without steps is valid: it still sets the seed, the frame length, the start scene
    // and the device.
    if (!j.contains("steps")) return script;
    if (!j["steps"].is_array()) {
        error = "\"steps\" must be a list";
        return std::nullopt;
    }
    // Steps that change the platform's fakes or write dumps have no effect on a window's picture.
    static const std::vector<std::string> kIgnored{"clock", "ads", "foreground", "relaunch", "dump", "expect"};
    size_t index = 0;
    for (const auto& s : j["steps"]) {
        // Counted from 1 and before ignored steps are dropped, so the number in an error is the
        // step's place in the file's list.
        ++index;
        auto fail = [&](const std::string& why) {
            error = "step " + std::to_string(index) + ": " + why;
            return std::nullopt;
        };
        if (!s.is_object() || s.empty()) return fail("must be an object such as {\"wait\": 1}");
        // Accepts exactly two numbers, both from 0 to 1. They stay fractions here and are
        // multiplied by the screen size when the step runs, so one script fits windows of
        // different sizes: [0.5, 0.25] on a 540 by 960 screen becomes (270, 240).
        auto point = [&](const nlohmann::json& v, Vec2& out) {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
            out = {v[0].get<float>(), v[1].get<float>()};
            return out.x >= 0 && out.x <= 1 && out.y >= 0 && out.y <= 1;
        };
        Step step;
        // The order of these tests decides what a step with several known keys is, not the order
        // in the file: {"press": [0, 0], "wait": 1} is a wait. Keys such as "timeout", "seconds"
        // and "revive" are read as additions to their step.
        if (s.contains("wait")) {
            step.kind = "wait";
            if (!s["wait"].is_number() || s["wait"].get<double>() < 0) return fail("\"wait\" needs seconds, 0 or more");
            step.seconds = s["wait"].get<double>();
        } else if (s.contains("wait_until")) {
            step.kind = "wait_until";
            if (!s["wait_until"].is_string()) return fail("\"wait_until\" needs a condition name");
            step.text = s["wait_until"].get<std::string>();
            // The name after "near:" must not be empty, because an empty text is found in the name
            // of any object and the wait would end at the first one close by. The last line of
            // condition relies on this list: a kind added here needs its own test there.
            bool known = step.text == "result" || step.text == "finish" || step.text == "running" ||
                         step.text == "ad" || step.text.rfind("scene:", 0) == 0 || step.text.rfind("shown:", 0) == 0 ||
                         (step.text.rfind("near:", 0) == 0 && step.text.size() > 5);
            if (!known)
                return fail(
                    "\"wait_until\" knows result, finish, running, ad, scene:NAME, shown:PATH and near:NAME, not \"" +
                    step.text + "\"");
            // The limit when the step gives no timeout, in the same seconds that beforeFrame adds
            // up frame by frame.
            step.seconds = 60;
            if (s.contains("timeout")) {
                if (!s["timeout"].is_number() || !(s["timeout"].get<double>() > 0))
                    return fail("\"timeout\" must be above 0");
                step.seconds = s["timeout"].get<double>();
            }
        } else if (s.contains("press") || s.contains("tap")) {
            step.kind = s.contains("press") ? "press" : "tap";
            if (!point(s[step.kind], step.point))
                return fail("\"" + step.kind + "\" needs [x, y] fractions of the screen");
        } else if (s.contains("release")) {
            step.kind = "release";
        } else if (s.contains("drag")) {
            step.kind = "drag";
            if (!s["drag"].is_number()) return fail("\"drag\" needs a fraction of the screen width");
            step.amount = s["drag"].get<double>();
            step.seconds = 0;
            if (s.contains("seconds")) {
                if (!s["seconds"].is_number() || s["seconds"].get<double>() < 0)
                    return fail("\"seconds\" must be 0 or more");
                step.seconds = s["seconds"].get<double>();
            }
        } else if (s.contains("key")) {
            step.kind = "key";
            if (!s["key"].is_string() || !Input::isKeyName(s["key"].get<std::string>()))
                return fail("\"key\" needs a key name such as \"PageUp\" or \"Escape\"");
            step.text = s["key"].get<std::string>();
        } else if (s.contains("button") || s.contains("click")) {
            step.kind = s.contains("button") ? "button" : "click";
            if (!s[step.kind].is_string() || s[step.kind].get<std::string>().empty())
                return fail("\"" + step.kind + "\" needs a text");
            step.text = s[step.kind].get<std::string>();
        } else if (s.contains("bot")) {
            step.kind = "bot";
            if (!s["bot"].is_boolean()) return fail("\"bot\" needs true (the greedy bot plays) or false");
            step.flag = s["bot"].get<bool>();
        } else if (s.contains("fail")) {
            step.kind = "fail";
            if (!s["fail"].is_string()) return fail("\"fail\" needs the reason the level is lost");
            step.text = s["fail"].get<std::string>();
            if (s.contains("revive") && !s["revive"].is_boolean()) return fail("\"revive\" must be true or false");
            step.flag = s.value("revive", false);
        } else if (s.contains("add_score")) {
            step.kind = "add_score";
            if (!s["add_score"].is_number()) return fail("\"add_score\" needs a number");
            step.amount = s["add_score"].get<double>();
        } else if (s.contains("add_fat")) {
            step.kind = "add_fat";
            if (!s["add_fat"].is_number()) return fail("\"add_fat\" needs a number");
            step.amount = s["add_fat"].get<double>();
        } else if (s.contains("network")) {
            step.kind = "network";
            if (!s["network"].is_boolean()) return fail("\"network\" needs true (online) or false (offline)");
            step.flag = s["network"].get<bool>();
        } else if (s.contains("low_memory")) {
            step.kind = "low_memory";
        } else {
            // The JSON object keeps its keys sorted, so the name judged is the first in
            // alphabetical order. An ignored step is left out of the list and takes no time when
            // the script runs.
            std::string name = s.begin().key();
            bool ignored = std::find(kIgnored.begin(), kIgnored.end(), name) != kIgnored.end();
            if (!ignored) return fail("unknown step \"" + name + "\"");
            continue;
        }
        script.steps.push_back(step);
    }
    return script;
}

// Copies just the facts the script gives over the device already set up. Without a fake device
// there is nothing to change and the call does nothing.
void WindowScript::applyDevice(World& world) const {
    FakeDevice* d = world.system<Platform>().fakeDevice();
    if (!d) return;
    if (device.memoryMB) d->profile.systemMemoryMB = *device.memoryMB;
    if (device.cpus) d->profile.processorCount = *device.cpus;
    // The battery comes before charging so that an explicit charging fact has the last word. A
    // level of 0.2 alone turns an unknown status into discharging, while 0.2 with charging true
    // ends as charging.
    if (device.battery) {
        d->profile.batteryLevel = *device.battery;
        if (d->profile.batteryStatus == BatteryStatus::Unknown) d->profile.batteryStatus = BatteryStatus::Discharging;
    }
    if (device.charging)
        d->profile.batteryStatus = *device.charging ? BatteryStatus::Charging : BatteryStatus::Discharging;
    if (device.online)
        d->profile.internetReachability =
            *device.online ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
}

// The device a picture is taken on: a phone with plenty of memory, as the scenarios' default
// device, so pictures do not depend on the machine that takes them.
void useRecordingDevice(World& world) {
    if (FakeDevice* d = world.system<Platform>().fakeDevice()) {
        d->profile.systemMemoryMB = 8192;
        d->profile.processorCount = 8;
    }
}

// Evaluates a condition name that parse has accepted. Without a level controller the running,
// finish and result conditions are false rather than an error, so a script can wait for them
// before a level exists.
bool WindowScript::condition(World& world, const std::string& what) const {
    GameManager* gm = GameManager::instane.get();
    if (what == "running") return gm && gm->CanMove;
    if (what == "finish") return gm && gm->Isfinished;
    if (what == "result") return gm && (shown(gm->CompleteScreen) || shown(gm->FailScreen) || shown(gm->ReviveScreen));
    if (what.rfind("shown:", 0) == 0) return world.find(what.substr(6)) != nullptr;
    if (what == "ad") return world.system<AdNetworks>().showing().has_value();
    // The bride is at most a metre short of a shown object whose name holds NAME (or already in it).
    if (what.rfind("near:", 0) == 0) {
        // Distance is measured along z alone, whatever the sideways offset. With the bride at z =
        // 10 an object counts from 9.5 to 11, so one that lies more than half a metre behind her
        // no longer ends the wait. The name may match anywhere: "near:Gate" also finds "BigGate2".
        Object* bride = world.find("Runner");
        if (!bride) return false;
        float z = bride->transform().position().z;
        std::string name = what.substr(5);
        for (Object* o : world.allObjects()) {
            if (!o->activeInHierarchy() || o->isDestroyed() || o->name.find(name) == std::string::npos) continue;
            float ahead = o->transform().position().z - z;
            if (ahead <= 1.0f && ahead >= -0.5f) return true;
        }
        return false;
    }
    // What is left is "scene:NAME", as parse lets no other text through; the six characters cut
    // off are that prefix.
    return world.activeScene().name() == what.substr(6);
}

// The greedy bot steers while the bride can move, as in `aisle play --bot greedy`.
void WindowScript::runBot(World& world) {
    // This is the bot a script switches on with a "bot" step, apart from the one that --bot
    // starts. It acts while the controller lets the bride move and rests otherwise, without being
    // dropped.
    GameManager* gm = GameManager::instane.get();
    if (bot && gm && gm->CanMove) bot->frame();
    (void)world;
}

// Call this once before a game step, with the length of that step. next is the current step and
// stepTime the time already spent in it, so both must be reset together when a timed step ends.
// The bot runs first, so one switched on by a step below begins to steer in the following frame.
// Once the steps are used up the game simply plays on.
void WindowScript::beforeFrame(World& world, double frameSeconds) {
    auto& input = world.system<Input>();
    auto& ui = world.system<UISystem>();
    Vec2 screen = ui.screenSize();
    runBot(world);
    // Steps that take no time run one after another in the same frame.
    while (next < steps.size()) {
        const Step& s = steps[next];
        if (s.kind == "wait") {
            // The time is tested before this frame is added, so the next step runs after the full
            // wait has been played: a wait of 1 with frames of 0.25 lets four frames pass and goes
            // on before the fifth. The small allowance keeps rounding in a sum such as sixty times
            // 1/60 from costing one more frame.
            if (stepTime + 1e-9 >= s.seconds) {
                ++next;
                stepTime = 0;
                continue;
            }
            stepTime += frameSeconds;
            return;
        }
        if (s.kind == "wait_until") {
            // A timeout is not fatal: it is logged and the script goes on with the next step. The
            // condition is asked again for the warning, so one that comes true just as the time
            // runs out is not reported as missed.
            if (condition(world, s.text) || stepTime >= s.seconds) {
                if (stepTime >= s.seconds && !condition(world, s.text))
                    world.log().warning("script: \"" + s.text + "\" did not happen within " +
                                        std::to_string(s.seconds) + " s");
                ++next;
                stepTime = 0;
                continue;
            }
            stepTime += frameSeconds;
            return;
        }
        if (s.kind == "drag") {
            if (!pressed) {
                world.log().warning("script: drag while the pointer is not pressed");
                ++next;
                continue;
            }
            // A step time of zero marks the first frame of the drag. The start is remembered
            // because the position is worked out from it anew in later frames, which keeps
            // rounding from adding up.
            if (stepTime == 0) dragFrom = pointer;
            stepTime += frameSeconds;
            // The share of the way covered so far. A drag of 0.4 over 0.5 s with frames of 0.25 s
            // on a screen 540 wide moves the pointer by 108, then by 216. Zero seconds gives the
            // whole way at once, and the test also avoids a division by zero.
            double part = s.seconds > 0 ? std::min(1.0, stepTime / s.seconds) : 1.0;
            pointer = {dragFrom.x + static_cast<float>(s.amount * part) * screen.x, dragFrom.y};
            input.pointerMove(0, pointer);
            if (part >= 1.0) {
                ++next;
                stepTime = 0;
            }
            // A drag ends the frame even when it has just finished, so the game takes a step with
            // the pointer at its final place before a release can follow.
            return;
        }
        // From here on the steps take no time. The pointer steps test the pointer's state in their
        // conditions, so one that does not fit, such as a second press, falls through to the
        // warning at the end and is skipped.
        Vec2 at{s.point.x * screen.x, s.point.y * screen.y};
        if (s.kind == "press" && !pressed) {
            pointer = at;
            input.pointerDown(0, at);
            pressed = true;
        } else if (s.kind == "release" && pressed) {
            input.pointerUp(0, pointer);
            pressed = false;
        } else if (s.kind == "tap" && !pressed) {
            // Down and up arrive before the same game step. The pointer is up again afterwards, so
            // pressed and the remembered position stay as they were.
            input.pointerDown(0, at);
            input.pointerUp(0, at);
        } else if (s.kind == "key") {
            input.pressKey(s.text);
        } else if (s.kind == "button") {
            std::string why;
            if (!ui.clickButton(s.text, &why)) world.log().warning("script: button \"" + s.text + "\": " + why);
        } else if (s.kind == "click") {
            std::string why;
            if (!ui.clickButtonWiredTo(s.text, &why)) world.log().warning("script: click \"" + s.text + "\": " + why);
        } else if (s.kind == "bot") {
            // The old bot is told to release before it is dropped, also when the step asks for a
            // bot again; in that case a fresh one starts its run.
            if (bot) bot->release();
            bot.reset();
            if (s.flag) {
                bot = std::make_shared<Bot>(world, BotKind::Greedy);
                bot->startRun();
            }
        } else if (s.kind == "network") {
            // Changes the connection in the middle of a session; the "online" device fact sets the
            // same field at the start. Without a fake device the step has no effect and gives no
            // warning.
            if (FakeDevice* d = world.system<Platform>().fakeDevice())
                d->profile.internetReachability =
                    s.flag ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
        } else if (s.kind == "low_memory") {
            world.system<Platform>().simulateLowMemory();
        } else if (s.kind == "add_fat") {
            Object* bride = world.find("Runner");
            UpdateDress* dress = bride ? bride->getComponentInChildren<UpdateDress>() : nullptr;
            if (!dress)
                world.log().warning("script: add_fat without the bride's dress");
            else
                dress->Update_Fat(static_cast<float>(s.amount));
        } else if (s.kind == "fail" || s.kind == "add_score") {
            GameManager* gm = GameManager::instane.get();
            if (!gm)
                world.log().warning("script: " + s.kind + " without a level controller");
            else if (s.kind == "fail")
                gm->FailGame(s.text, false, s.flag);
            else
                gm->Update_Score(static_cast<float>(s.amount));
        } else {
            world.log().warning("script: step " + std::to_string(next + 1) + " (" + s.kind +
                                ") does not fit the pointer's state");
        }
        // Reached by the steps that take no time, fitting or not, so the loop goes straight to the
        // next one in the same frame. The timed steps above move the cursor themselves.
        ++next;
        stepTime = 0;
    }
}

std::string windowPlayHelp() {
    return "usage: aisle play [options]\n\nPlays the game in a window (540x960 by default, resizable): drag with the "
           "mouse "
           "or a finger to steer,\nPage Up and Escape as on the phone. With --screenshot, plays for --after seconds "
           "of game time\n(driven by --script when given), writes the picture as PNG and exits.\n\noptions:\n" +
           formatOptions(windowOptions());
}

namespace {

// Everything one `aisle play` in a window holds between its set-up and its tear-down.
struct PlaySession {
    std::unique_ptr<DataDirLock> lock;  // first in, last out: held until the game is gone
    std::string screenshot;             // empty: play until the window closes
    double after = 5;
    bool bot = false;
    std::optional<WindowScript> script;
    GameOptions options;
    WindowSession::Options windowOptions;
    // The order of these members matters when set-up fails and tearDownPlay is not run: members
    // are destroyed last to first, so the bot driver and the pump go before the game they use, and
    // the game before the window it was attached to.
    std::unique_ptr<WindowSession> window;
    std::unique_ptr<Game> game;
    std::unique_ptr<window::InputPump> pump;
    std::unique_ptr<BotDriver> botDriver;
    FrameMeter meter;
    std::optional<float> sceneScale;  // kept at this share of the window; none: adapts on software GL
    window::ScenePace pace;
};

// Reads the options; 0 when the session can go on, else the exit status (the reason is on `err`).
int readPlayOptions(const ParsedArgs& parsed, PlaySession& s, std::ostream& err) {
    std::string error;
    if (!parsed.positional.empty()) {
        err << "aisle play: unexpected argument \"" << parsed.positional.front() << "\"\n";
        return 2;
    }
    // Text that is no number and a number out of range get the same message. The range is checked
    // before the values are cast to int.
    auto width = parseInteger(parsed.get("width", "540"));
    auto height = parseInteger(parsed.get("height", "960"));
    if (!width || !height || *width < 64 || *height < 64 || *width > 8192 || *height > 8192) {
        err << "aisle play: --width and --height must be whole numbers of pixels from 64 to 8192\n";
        return 2;
    }
    s.windowOptions.width = static_cast<int>(*width);
    s.windowOptions.height = static_cast<int>(*height);
    // Without a size asked for, a window that would not fit the screen shrinks, keeping its shape.
    s.windowOptions.fitToScreen = !parsed.has("width") && !parsed.has("height");
    if (parsed.has("samples")) {
        auto samples = parseInteger(parsed.get("samples"));
        if (!samples || (*samples != 0 && *samples != 2 && *samples != 4 && *samples != 8)) {
            err << "aisle play: --samples must be 0, 2, 4 or 8\n";
            return 2;
        }
        s.windowOptions.samples = static_cast<int>(*samples);
    }
    s.screenshot = parsed.get("screenshot");
    s.windowOptions.recording = !s.screenshot.empty();
    // An empty file name is what marks a played window from here on, so an empty value must be
    // refused or the option would be dropped without a word.
    if (parsed.has("screenshot") && s.screenshot.empty()) {
        err << "aisle play: --screenshot needs a file name\n";
        return 2;
    }
    if (parsed.has("after") && s.screenshot.empty()) {
        err << "aisle play: --after only goes with --screenshot\n";
        return 2;
    }
    if (parsed.has("scene-scale")) {
        if (!s.screenshot.empty()) {
            err << "aisle play: --scene-scale only goes with a played window; pictures draw the whole scene\n";
            return 2;
        }
        // "auto" leaves sceneScale unset, and the play loop then adapts the size on a software
        // rasteriser. A number is kept for the whole session, on any renderer.
        if (std::string scale = parsed.get("scene-scale"); scale != "auto") {
            auto share = parseNumber(scale);
            if (!share || *share < 0.25 || *share > 1) {
                err << "aisle play: --scene-scale must be auto or a share of the window from 0.25 to 1\n";
                return 2;
            }
            s.sceneScale = static_cast<float>(*share);
        }
    }
    std::string botName = parsed.get("bot");
    if (parsed.has("bot") && botName != "greedy") {
        err << "aisle play: --bot in a window must be greedy, not \"" << botName << "\"\n";
        return 2;
    }
    if (parsed.has("bot") && parsed.has("script")) {
        err << "aisle play: --bot and --script both want to play; give one\n";
        return 2;
    }
    s.bot = parsed.has("bot");
    auto after = parseNumber(parsed.get("after", "5"));
    if (!after || *after < 0 || *after > 3600) {
        err << "aisle play: --after must be a number of seconds from 0 to 3600\n";
        return 2;
    }
    s.after = *after;
    if (parsed.has("script")) {
        bool ok = false;
        std::string text = readFile(parsed.get("script"), ok);
        if (!ok) {
            err << "aisle play: cannot read the script \"" << parsed.get("script") << "\"\n";
            return 2;
        }
        s.script = WindowScript::parse(text, error);
        if (!s.script) {
            err << "aisle play: script \"" << parsed.get("script") << "\": " << error << "\n";
            return 2;
        }
    }
    auto contentRoot = contentRootOption(parsed, "aisle play", err);
    if (!contentRoot) return 2;
    s.options.contentRoot = *contentRoot;
    s.options.dataDir = parsed.has("data") ? parsed.get("data") : defaultDataDir();
    // The script's seed takes the place of 1, and --seed takes the place of both: a script with
    // seed 7 played with --seed 3 runs with 3. The script must therefore be parsed before this
    // line.
    s.options.seed = s.script ? s.script->seed : 1;
    if (parsed.has("seed")) {
        auto seed = parseInteger(parsed.get("seed"));
        if (!seed || *seed < 0) {
            err << "aisle play: --seed must be a whole number, 0 or more\n";
            return 2;
        }
        s.options.seed = static_cast<uint64_t>(*seed);
    }
    // The condition is the whole of "script or bot", as || binds tighter than ?:. A bot goes
    // straight to the level scene, and so does a script that starts at gameplay.
    s.options.startScene = (s.script && s.script->start == "gameplay") || s.bot ? "GamePlay" : "";
    return 0;
}

// Opens the window and starts the game in it; 0 when it is up, else the exit status.
int setUpPlay(PlaySession& s, std::ostream& err) {
    std::string error;
    // Taken before the window and the game exist, so a directory that cannot be locked ends the
    // command before anything is opened. The lock stays with the session and outlives
    // tearDownPlay.
    s.lock = DataDirLock::acquire(s.options.dataDir, error);
    if (!s.lock) {
        err << "aisle play: " << error << "\n";
        return 2;
    }
    if (!displayAvailable()) {
        err << "aisle play: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "run with --headless to play without one\n";
        return 2;
    }
    s.window = WindowSession::open(s.windowOptions, error);
    if (!s.window) {
        err << "aisle play: " << error << "; run with --headless to play without a window\n";
        return 2;
    }
    // The size is asked of the open window and not taken from the options, because a window that
    // is fitted to the screen may be smaller than 540 by 960.
    s.options.screenWidth = s.window->width();
    s.options.screenHeight = s.window->height();
    bool recording = !s.screenshot.empty();
    // Handed to Game::create with the options to set up the world. It holds the session and the
    // error stream by reference, so the session must stay where it is in memory for as long as the
    // game may call it.
    s.options.prepare = [&s, recording, &err](World& world) {
        s.window->attach(world);
        // A played window is the device the game runs on: its memory and processors choose the
        // performance profile. A screenshot is taken on the fixed recording device.
        if (FakeDevice* d = world.system<Platform>().fakeDevice(); d && !recording) {
            // SDL gives the memory in megabytes, the unit of the profile. The lower bound of 1
            // keeps a machine that reports nothing useful from giving a profile of zero.
            d->profile.systemMemoryMB = std::max(1, SDL_GetSystemRAM());
            d->profile.processorCount = std::max(1, SDL_GetCPUCount());
        } else {
            useRecordingDevice(world);
        }
        // Comes after the profile is filled, so the script's facts win over both kinds of device:
        // memory_mb 2048 in a picture run gives 2048 MB with the recording device's 8 processors.
        if (s.script) s.script->applyDevice(world);
        if (recording) {
            world.system<AudioSystem>().setOutput(std::make_unique<window::SilentAudioOutput>());
        } else {
            std::string silent;
            // When there is a reason for silence it comes back in the text and is printed, and the
            // game starts all the same.
            world.system<AudioSystem>().setOutput(window::openAudioOutput(world.log(), &silent));
            if (!silent.empty()) err << "aisle play: " << silent << "\n";
            // A player closes the ad placeholders; a screenshot run or a bot has nobody to, so they close
            // themselves.
            world.system<AdNetworks>().setAutoClose(!s.bot);
            // The gift and the welcome back ripen in real time, also while the game is closed.
            world.system<Platform>().setWallClock(std::make_unique<SystemWallClock>());
        }
    };
    s.game = Game::create(s.options, error);
    if (!s.game) {
        err << "aisle play: the game cannot be launched: " << error << "\n";
        return 2;
    }
    World& world = s.game->world();
    // The pump and the bot driver are built on the finished world, so they can be created only
    // after the game, and they have to go before it.
    s.pump = std::make_unique<window::InputPump>(world.system<Input>());
    if (s.bot) s.botDriver = std::make_unique<BotDriver>(world);
    return 0;
}

// Frames until the window closes or the screenshot is written; the exit status.
int playLoop(PlaySession& s, std::ostream& err) {
    World& world = s.game->world();
    bool recording = !s.screenshot.empty();
    double fixedFrame = s.script ? s.script->frame : 1.0 / 60;
    double frameSeconds = fixedFrame;
    // Counted from the world's clock as the loop starts, on unscaled time.
    double shotAt = world.time().unscaledTime() + s.after;
    uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    double cpuBefore = threadCpuSeconds();
    // A frame drawn but not yet shown. A software rasteriser fills the pixels in threads of its own
    // once the frame is handed over: the next game step and the pacing wait run while it does, and
    // the frame is shown just before the next one is drawn, instead of the main thread waiting for
    // its pixels and then stepping the game with the rasteriser idle.
    bool drawn = false;
    for (;;) {
        // The order within a frame is fixed: events, script and bot come before the step, so the
        // game reacts to them in this frame and not one later. Closing the window ends the loop
        // with status 0, in a picture run too.
        if (!s.window->pumpEvents(*s.pump)) return 0;
        if (s.script) s.script->beforeFrame(world, frameSeconds);
        if (s.botDriver) s.botDriver->beforeFrame();
        s.game->step(static_cast<float>(frameSeconds));
        if (drawn) s.window->present();
        s.window->draw(world, s.pump.get());
        // Tested after the step and the drawing, so --after 0 gives a picture of the first frame
        // played. The small allowance absorbs rounding in the summed frame times. The picture is
        // read from the frame just drawn, before it is handed over to be shown.
        if (recording && world.time().unscaledTime() + 1e-9 >= shotAt) {
            std::string error;
            if (!window::writePng(s.screenshot, s.window->picture(), error)) {
                err << "aisle play: " << error << "\n";
                return 1;
            }
            return 0;
        }
        s.window->flush();
        drawn = true;
        uint64_t worked = SDL_GetPerformanceCounter();
        double cpuNow = threadCpuSeconds();

        // Pace to the game's target frame rate (the platform's default, 60, when it has none), and hand
        // the measured time of this frame to the next step.
        int target = world.system<RenderSystem>().quality().targetFrameRate;
        // A target of 30 gives 33.3 ms a frame, a target of 0 or less the default of 16.7 ms. The
        // target is read again in each frame, so a change of quality takes effect at once.
        double budget = 1.0 / (target > 0 ? target : 60);
        if (!recording) {
            // Sleep most of what is left of the frame, then wait out the last moment, so the rate
            // lands on the target rather than above it (the sleep only counts whole milliseconds).
            uint64_t deadline = last + static_cast<uint64_t>(budget * static_cast<double>(frequency));
            // The deadline counts from the start of the frame, so the work done is already part of
            // it and a late frame does not wait at all. With 10.5 ms left it sleeps 9 ms, keeping
            // about one in hand because a sleep may run over; below 2 ms it just watches the
            // counter.
            for (uint64_t t = SDL_GetPerformanceCounter(); t < deadline; t = SDL_GetPerformanceCounter()) {
                double left = static_cast<double>(deadline - t) / static_cast<double>(frequency);
                if (left > 0.002) SDL_Delay(static_cast<uint32_t>((left - 0.001) * 1000));
            }
        }
        uint64_t now = SDL_GetPerformanceCounter();
        // Three times for one frame: measured includes the waiting, work ends when the frame is
        // handed over, and the third is the processor time of this thread up to that point. The
        // difference between the first two shows how much room the frame had.
        double measured = static_cast<double>(now - last) / static_cast<double>(frequency);
        double work = static_cast<double>(worked - last) / static_cast<double>(frequency);
        s.meter.add(measured, work, cpuNow - cpuBefore);
        if (!recording) {
            // The next frame's scene size: the one asked for, or on a rasteriser that runs on the
            // processor, smaller while frames miss their pace (the UI stays at the window's pixels).
            window::Extent scene =
                window::sceneExtent(s.window->width(), s.window->height(), world.system<RenderSystem>().screen());
            // The limit is set again in each frame because the window can be resized while
            // playing. A share that was asked for also applies on hardware, where the scene is
            // otherwise not limited here.
            if (s.sceneScale)
                s.window->renderer().setScenePixelLimit(
                    window::ScenePace::pixelLimit(scene.width, scene.height, *s.sceneScale));
            else if (s.window->softwareRendering()) {
                s.pace.add(measured, work, budget);
                s.window->renderer().setScenePixelLimit(s.pace.pixelLimit(scene.width, scene.height));
            }
        }
        last = now;
        cpuBefore = threadCpuSeconds();
        // A played window feeds the real frame time into the next step, within bounds: after a
        // stall of 2 s the game moves on by 0.25 s instead of leaping, and a step is at least 1
        // ms. A picture run keeps its fixed length, so the machine's speed does not change how far
        // the game gets.
        frameSeconds = recording ? fixedFrame : std::clamp(measured, 0.001, 0.25);
    }
}

// Reports the frame times and lets the world go before the window.
int tearDownPlay(PlaySession& s, int status, std::ostream& out) {
    out << s.meter.report("aisle play");
    // The scene's size is worth a line just where it could differ from the window's: in a played
    // window with a share asked for or a software rasteriser.
    if (s.window && s.screenshot.empty() && (s.sceneScale || s.window->softwareRendering())) {
        window::Extent drawn = s.window->renderer().lastSceneExtent();
        out << "aisle play: the scene drawn at " << drawn.width << "x" << drawn.height << " at the end ("
            << (s.sceneScale ? "as asked" : std::to_string(s.pace.changes()) + " changes of size") << ")\n";
    }
    // The window is detached while the world still exists. Then go the bot driver and the pump,
    // which were built on the world, then the game, and last the window. Changing this order would
    // leave one of them referring to something already destroyed.
    if (s.game) s.window->detach(s.game->world());
    s.botDriver.reset();
    s.pump.reset();
    s.game.reset();
    s.window.reset();
    return status;
}

}  // namespace

int runWindowPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    // A status that comes back here means the command is already finished, and it is returned as
    // it is; otherwise parsed holds the options and play goes on.
    if (auto done = startCommand("aisle play", args, windowOptions(), windowPlayHelp(), out, err, parsed)) return *done;
    PlaySession session;
    if (int status = readPlayOptions(parsed, session, err)) return status;
    if (int status = setUpPlay(session, err)) return status;
    // The loop is an argument and so runs to its end before tearDownPlay starts. Its status, 1
    // when the picture could not be written, is passed through as the exit status. The stages
    // before it leave early with their own status and without a frame report.
    return tearDownPlay(session, playLoop(session, err), out);
}

}  // namespace app
