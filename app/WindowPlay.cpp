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
#include "app/Paths.h"
#include "engine/Ads.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Render.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "session/Game.h"
#include "window/AdOverlay.h"
#include "window/GlHeaders.h"
#include "window/GlRenderer.h"
#include "window/InputPump.h"
#include "window/Png.h"
#include "window/SdlAudio.h"

using namespace engine;

namespace app {

namespace {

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
        {"help", false, "show this help"},
    };
    return optionList;
}

bool shown(const Ref<Object>& o) { return o && o->activeInHierarchy(); }

std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The measured frame rate, reported when the window closes.
struct FrameMeter {
    uint64_t frames = 0;
    double seconds = 0;
    double fps() const { return seconds > 0 ? frames / seconds : 0; }
};

// Lets the headless bot play in the window: it starts each run, steers, and leads on from the
// result panel after a moment, as a player watching it would expect.
class BotDriver {
public:
    explicit BotDriver(World& world) : world(world) {}

    void beforeFrame() {
        GameManager* gm = GameManager::instane.get();
        double now = world.time().unscaledTime();
        // A new level begins once the controller the bot played with is gone and another is there.
        if (!level) {
            if (!gm) return;
            level = gm;
            bot = std::make_unique<Bot>(world, BotKind::Greedy);
            started = leaving = false;
            levelStart = now;
            resultSince = -1;
        }
        if (leaving) {
            if (now - leftAt > 15) leaving = false;  // the button led nowhere; look at the panels again
            return;
        }
        if (!gm) return;
        bool result = shown(gm->CompleteScreen) || shown(gm->FailScreen) || shown(gm->ReviveScreen);
        if (result) {
            if (resultSince < 0) {
                resultSince = now;
                bot->release();
            }
            if (now - resultSince > 2.0 && leaveResult()) {
                leaving = true;
                leftAt = now;
            }
            return;
        }
        // The redress offer at the altar waits for an answer; the bot declines it.
        if (shown(gm->dressUp_Panel)) {
            bot->release();
            click("RedressPanel.NoThanksClick");
            return;
        }
        if (!started && now - levelStart > 0.5) {
            bot->startRun();
            started = true;
        } else if (started && gm->CanMove) {
            bot->frame();
        }
    }

private:
    bool click(const std::string& call) { return world.system<UISystem>().clickButtonWiredTo(call); }
    // The plain payout after a win; one revive per level through its video; else try again.
    bool leaveResult() {
        if (click("CompletePanel.NoThanksClick") || click("GameManager.Next")) {
            revivedBefore = false;
            return true;
        }
        if (!revivedBefore && click("RewardVideoAdCaller_CB.CallRewardedVideo")) {
            revivedBefore = true;
            return true;
        }
        return click("GameManager.FailRestart") || click("GameManager.Skip");
    }

    World& world;
    Ref<GameManager> level;
    std::unique_ptr<Bot> bot;
    bool started = false, leaving = false, revivedBefore = false;
    double levelStart = 0, resultSince = -1, leftAt = 0;
};

}  // namespace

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

std::optional<WindowScript> WindowScript::parse(const std::string& jsonText, std::string& error) {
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
    if (!j.contains("steps")) return script;
    if (!j["steps"].is_array()) {
        error = "\"steps\" must be a list";
        return std::nullopt;
    }
    // Steps that change the platform's fakes or write dumps have no effect on a window's picture.
    static const std::vector<std::string> kIgnored{"clock",      "network",  "ads",  "low_memory",
                                                   "foreground", "relaunch", "dump", "expect"};
    size_t index = 0;
    for (const auto& s : j["steps"]) {
        ++index;
        auto fail = [&](const std::string& why) {
            error = "step " + std::to_string(index) + ": " + why;
            return std::nullopt;
        };
        if (!s.is_object() || s.empty()) return fail("must be an object such as {\"wait\": 1}");
        auto point = [&](const nlohmann::json& v, Vec2& out) {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
            out = {v[0].get<float>(), v[1].get<float>()};
            return out.x >= 0 && out.x <= 1 && out.y >= 0 && out.y <= 1;
        };
        Step step;
        if (s.contains("wait")) {
            step.kind = "wait";
            if (!s["wait"].is_number() || s["wait"].get<double>() < 0) return fail("\"wait\" needs seconds, 0 or more");
            step.seconds = s["wait"].get<double>();
        } else if (s.contains("wait_until")) {
            step.kind = "wait_until";
            if (!s["wait_until"].is_string()) return fail("\"wait_until\" needs a condition name");
            step.text = s["wait_until"].get<std::string>();
            bool known = step.text == "result" || step.text == "finish" || step.text == "running" ||
                         step.text.rfind("scene:", 0) == 0;
            if (!known)
                return fail("\"wait_until\" knows result, finish, running and scene:NAME, not \"" + step.text + "\"");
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
        } else {
            std::string name = s.begin().key();
            bool ignored = std::find(kIgnored.begin(), kIgnored.end(), name) != kIgnored.end();
            if (!ignored) return fail("unknown step \"" + name + "\"");
            continue;
        }
        script.steps.push_back(step);
    }
    return script;
}

bool WindowScript::condition(World& world, const std::string& what) const {
    GameManager* gm = GameManager::instane.get();
    if (what == "running") return gm && gm->CanMove;
    if (what == "finish") return gm && gm->Isfinished;
    if (what == "result") return gm && (shown(gm->CompleteScreen) || shown(gm->FailScreen) || shown(gm->ReviveScreen));
    return world.activeScene().name() == what.substr(6);
}

void WindowScript::beforeFrame(World& world, double frameSeconds) {
    auto& input = world.system<Input>();
    auto& ui = world.system<UISystem>();
    Vec2 screen = ui.screenSize();
    // Steps that take no time run one after another in the same frame.
    while (next < steps.size()) {
        const Step& s = steps[next];
        if (s.kind == "wait") {
            if (stepTime + 1e-9 >= s.seconds) {
                ++next;
                stepTime = 0;
                continue;
            }
            stepTime += frameSeconds;
            return;
        }
        if (s.kind == "wait_until") {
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
            if (stepTime == 0) dragFrom = pointer;
            stepTime += frameSeconds;
            double part = s.seconds > 0 ? std::min(1.0, stepTime / s.seconds) : 1.0;
            pointer = {dragFrom.x + static_cast<float>(s.amount * part) * screen.x, dragFrom.y};
            input.pointerMove(0, pointer);
            if (part >= 1.0) {
                ++next;
                stepTime = 0;
            }
            return;
        }
        Vec2 at{s.point.x * screen.x, s.point.y * screen.y};
        if (s.kind == "press" && !pressed) {
            pointer = at;
            input.pointerDown(0, at);
            pressed = true;
        } else if (s.kind == "release" && pressed) {
            input.pointerUp(0, pointer);
            pressed = false;
        } else if (s.kind == "tap" && !pressed) {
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
        } else {
            world.log().warning("script: step " + std::to_string(next + 1) + " (" + s.kind +
                                ") does not fit the pointer's state");
        }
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

int runWindowPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (auto done = startCommand("aisle play", args, windowOptions(), windowPlayHelp(), out, err, parsed)) return *done;
    std::string error;
    if (!parsed.positional.empty()) {
        err << "aisle play: unexpected argument \"" << parsed.positional.front() << "\"\n";
        return 2;
    }
    auto width = parseInteger(parsed.get("width", "540"));
    auto height = parseInteger(parsed.get("height", "960"));
    if (!width || !height || *width < 64 || *height < 64 || *width > 8192 || *height > 8192) {
        err << "aisle play: --width and --height must be whole numbers of pixels from 64 to 8192\n";
        return 2;
    }
    std::string screenshot = parsed.get("screenshot");
    if (parsed.has("screenshot") && screenshot.empty()) {
        err << "aisle play: --screenshot needs a file name\n";
        return 2;
    }
    if (parsed.has("after") && screenshot.empty()) {
        err << "aisle play: --after only goes with --screenshot\n";
        return 2;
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
    auto after = parseNumber(parsed.get("after", "5"));
    if (!after || *after < 0 || *after > 3600) {
        err << "aisle play: --after must be a number of seconds from 0 to 3600\n";
        return 2;
    }
    std::optional<WindowScript> script;
    if (parsed.has("script")) {
        bool ok = false;
        std::string text = readFile(parsed.get("script"), ok);
        if (!ok) {
            err << "aisle play: cannot read the script \"" << parsed.get("script") << "\"\n";
            return 2;
        }
        script = WindowScript::parse(text, error);
        if (!script) {
            err << "aisle play: script \"" << parsed.get("script") << "\": " << error << "\n";
            return 2;
        }
    }
    GameOptions options;
    auto contentRoot = contentRootOption(parsed, "aisle play", err);
    if (!contentRoot) return 2;
    options.contentRoot = *contentRoot;
    options.dataDir = parsed.has("data") ? parsed.get("data") : defaultDataDir();
    options.seed = script ? script->seed : 1;
    if (parsed.has("seed")) {
        auto seed = parseInteger(parsed.get("seed"));
        if (!seed || *seed < 0) {
            err << "aisle play: --seed must be a whole number, 0 or more\n";
            return 2;
        }
        options.seed = static_cast<uint64_t>(*seed);
    }
    options.startScene = (script && script->start == "gameplay") || parsed.has("bot") ? "GamePlay" : "";

    if (!displayAvailable()) {
        err << "aisle play: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "run with --headless to play without one\n";
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        err << "aisle play: the display cannot be opened (" << SDL_GetError()
            << "); run with --headless to play without a window\n";
        return 2;
    }
    struct SdlSession {
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        ~SdlSession() {
            if (context) SDL_GL_DeleteContext(context);
            if (window) SDL_DestroyWindow(window);
            SDL_Quit();
        }
    } sdl;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Without a size asked for, a window that would not fit the screen shrinks, keeping its shape.
    SDL_Rect usable{};
    if (!parsed.has("width") && !parsed.has("height") && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 &&
        *height > usable.h - 40) {
        double k = std::max(0.2, static_cast<double>(usable.h - 40) / static_cast<double>(*height));
        *width = static_cast<long long>(*width * k);
        *height = static_cast<long long>(*height * k);
    }
    sdl.window = SDL_CreateWindow("Aisle Dash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(*width), static_cast<int>(*height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl.window) {
        err << "aisle play: no window (" << SDL_GetError() << "); run with --headless to play without one\n";
        return 2;
    }
    sdl.context = SDL_GL_CreateContext(sdl.window);
    if (!sdl.context) {
        err << "aisle play: no OpenGL 3.3 context (" << SDL_GetError() << "); run with --headless\n";
        return 2;
    }
    SDL_GL_SetSwapInterval(0);  // the loop paces itself to the game's target frame rate

    auto renderer = std::make_unique<window::GlRenderer>();
    if (!renderer->init(error)) {
        err << "aisle play: " << error << "\n";
        return 1;
    }
    auto sizes = [&](Vec2& windowSize, Vec2& drawable) {
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl.window, &w, &h);
        windowSize = {static_cast<float>(w), static_cast<float>(h)};
        SDL_GL_GetDrawableSize(sdl.window, &w, &h);
        drawable = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
    };
    Vec2 windowSize, drawable;
    sizes(windowSize, drawable);
    options.screenWidth = static_cast<int>(drawable.x);
    options.screenHeight = static_cast<int>(drawable.y);
    auto applyScreen = [](World& world, Vec2 size) {
        int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
        auto& screen = world.system<RenderSystem>().screen();
        screen.setDisplay({w, h, 60}, screen.dpi());
        world.system<UISystem>().setScreenSize(w, h);
    };
    window::GlRenderer* drawer = renderer.get();
    bool recording = !screenshot.empty();
    options.prepare = [&](World& world) {
        applyScreen(world, drawable);
        World* drawn = &world;
        world.system<RenderSystem>().setImageRenderer(
            [drawer, drawn](Camera& camera, int w, int h) { return drawer->renderCamera(*drawn, camera, w, h); });
        if (recording) {
            world.system<AudioSystem>().setOutput(std::make_unique<window::SilentAudioOutput>());
        } else {
            std::string silent;
            world.system<AudioSystem>().setOutput(window::openAudioOutput(world.log(), &silent));
            if (!silent.empty()) err << "aisle play: " << silent << "\n";
            // A player closes the ad placeholders; a screenshot run or a bot has nobody to, so they close
            // themselves.
            world.system<AdNetworks>().setAutoClose(!parsed.has("bot"));
        }
    };

    auto game = Game::create(options, error);
    if (!game) {
        err << "aisle play: the game cannot be launched: " << error << "\n";
        return 2;
    }
    World& world = game->world();
    window::InputPump pump(world.system<Input>());
    std::unique_ptr<BotDriver> botDriver;
    if (parsed.has("bot")) botDriver = std::make_unique<BotDriver>(world);

    double fixedFrame = script ? script->frame : 1.0 / 60;
    double frameSeconds = fixedFrame;
    double shotAt = world.time().unscaledTime() + *after;
    uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    FrameMeter meter;
    int status = 0;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
                sizes(windowSize, drawable);
                applyScreen(world, drawable);
            }
            pump.handle(e, windowSize, drawable);
        }
        if (pump.quitRequested()) break;
        pump.flush();
        if (script) script->beforeFrame(world, frameSeconds);
        if (botDriver) botDriver->beforeFrame();
        game->step(static_cast<float>(frameSeconds));
        renderer->stepParticles(world, world.time().deltaTime());
        renderer->drawFrame(world, static_cast<int>(drawable.x), static_cast<int>(drawable.y));
        auto& ads = world.system<AdNetworks>();
        if (auto ad = ads.showing()) {
            window::drawAd(*renderer, *ad, drawable);
            auto press = pump.takeDivertedPress();
            if (press.happened) window::pressAd(ads, drawable, press.position);
        } else if (ads.primary().bannerVisible() || ads.secondary().bannerVisible()) {
            window::drawBanner(*renderer, drawable);
        }
        pump.takeDivertedPress();
        pump.divertPresses(ads.showing().has_value());
        renderer->endFrame();
        if (recording && world.time().unscaledTime() + 1e-9 >= shotAt) {
            glFinish();
            Image picture = renderer->readPixels(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
            if (!window::writePng(screenshot, picture, error)) {
                err << "aisle play: " << error << "\n";
                status = 1;
            }
            break;
        }
        SDL_GL_SwapWindow(sdl.window);

        // Pace to the game's target frame rate (the platform's default, 60, when it has none), and hand
        // the measured time of this frame to the next step.
        int target = world.system<RenderSystem>().quality().targetFrameRate;
        double budget = 1.0 / (target > 0 ? target : 60);
        if (!recording) {
            // Sleep most of what is left of the frame, then wait out the last moment, so the rate
            // lands on the target rather than above it (the sleep only counts whole milliseconds).
            uint64_t deadline = last + static_cast<uint64_t>(budget * static_cast<double>(frequency));
            for (uint64_t t = SDL_GetPerformanceCounter(); t < deadline; t = SDL_GetPerformanceCounter()) {
                double left = static_cast<double>(deadline - t) / static_cast<double>(frequency);
                if (left > 0.002) SDL_Delay(static_cast<uint32_t>((left - 0.001) * 1000));
            }
        }
        uint64_t now = SDL_GetPerformanceCounter();
        double measured = static_cast<double>(now - last) / frequency;
        last = now;
        meter.frames++;
        meter.seconds += measured;
        frameSeconds = recording ? fixedFrame : std::clamp(measured, 0.001, 0.25);
    }
    char line[160];
    std::snprintf(line, sizeof line, "aisle play: %llu frames drawn in %.1f s (%.1f frames per second)\n",
                  static_cast<unsigned long long>(meter.frames), meter.seconds, meter.fps());
    out << line;
    world.system<RenderSystem>().setImageRenderer(nullptr);
    return status;
}

}  // namespace app
