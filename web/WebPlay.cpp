#include "web/WebPlay.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/BotDriver.h"
#include "app/FrameMeter.h"
#include "engine/Ads.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Render.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "session/Game.h"
#include "web/WebAudio.h"
#include "web/WebInput.h"
#include "window/GameView.h"
#include "window/GlRenderer.h"
#include "window/InputPump.h"

using namespace engine;

// The page's address parameter `name`, "" when it has none.
EM_JS(char*, aisle_page_parameter, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    const size = lengthBytesUTF8(value) + 1;
    const text = _malloc(size);
    stringToUTF8(value, text, size);
    return text;
});

// What the page shows and tests read: frames drawn, frame-time percentiles, the first frame's time
// after the page began loading, whether the game is in a run, and the sound's state.
// `work` is the game's own part of a frame (its step and the drawing calls), the rest of a frame's
// length is the browser's: drawing the GL work, compositing, waiting for the next animation frame.
EM_JS(void, aisle_publish_stats,
      (int frames, double fps, double p50, double p95, double p99, double work50, double work95, double work99,
       double firstFrameMs, int running, int levels, int draws, double indices, int sceneWidth, int sceneHeight),
      {
          const stats = {
              frames : frames,
              fps : fps,
              p50 : p50,
              p95 : p95,
              p99 : p99,
              work50 : work50,
              work95 : work95,
              work99 : work99,
              renderer : Module.aisleRenderer || "",
              firstFrameMs : firstFrameMs,
              running : !!running,
              levels : levels,
              draws : draws,
              indices : indices,
              scene : [ sceneWidth, sceneHeight ],
              sound : Module.aisleSoundState ? Module.aisleSoundState() : "none"
          };
          Module.aisleStats = stats;
          const el = document.getElementById("stats");
          if (el) {
              el.textContent = frames + " frames, " + fps.toFixed(1) + " fps, frame p50 " + p50.toFixed(2) +
                               " ms p95 " + p95.toFixed(2) + " ms p99 " + p99.toFixed(2) + " ms; the game's part p50 " +
                               work50.toFixed(2) + " ms p95 " + work95.toFixed(2) + " ms p99 " + work99.toFixed(2) +
                               " ms";
          }
          if (Module.aisleOnStats) Module.aisleOnStats(stats);
      });

// Called right after a frame is drawn, while its picture is still the canvas's: a test's request
// for a screenshot is answered here.
EM_JS(void, aisle_after_draw, (), {
    if (Module.aisleOnDrawn) Module.aisleOnDrawn(Module.canvas);
});

// Whether the WebGL context draws on the processor (SwiftShader, llvmpipe): multisampling doubles
// such a frame's time, so it is left off there unless asked for.
EM_JS(int, aisle_software_gl, (), {
    try {
        const gl = Module.canvas.getContext("webgl2");
        const info = gl.getExtension("WEBGL_debug_renderer_info");
        const name = String(info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER));
        Module.aisleRenderer = name;
        const soft = [ "SwiftShader", "llvmpipe", "softpipe", "Software" ];
        return soft.some(function(s) { return name.indexOf(s) >= 0; }) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, aisle_console, (int error, const char* text), {
    if (error)
        console.error(UTF8ToString(text));
    else
        console.warn(UTF8ToString(text));
});

// When a part of the start was done, in ms after the page began loading (Module.aisleLoadTimes,
// beside the page's own marks for the wasm and the content).
EM_JS(void, aisle_mark, (const char* name), {
    if (Module.aisleLoadTimes) Module.aisleLoadTimes[UTF8ToString(name)] = performance.now();
});

EM_JS(void, aisle_first_frame_shown, (), {
    if (Module.aisleOnFirstFrame) Module.aisleOnFirstFrame();
});

namespace web {

namespace {

constexpr int64_t kSoftwareScenePixels = 100000;
// On such a rasteriser the corners of the meshes are the next largest cost after their pixels, and
// the picture drawn small and scaled up hides whether an outline runs within 0.3 pixel of a circle
// or 0.6: there meshes are cut one level coarser.
constexpr float kSoftwareDetail = 0.5f;
constexpr double kFixedStep = 1.0 / 60;
// The most fixed steps one animation frame takes: a frame that came late does not make the next
// ones later still.
constexpr double kMostFixedSteps = 16;
constexpr double kFastestSpeed = 8;

}  // namespace

class Page {
public:
    bool start(std::string& error);
    void frame();
    World* world() { return game ? &game->world() : nullptr; }
    int escapesSeen() const { return escapes; }
    int framesDrawn() const { return frames; }

private:
    void followCanvasSize();
    void stepGame(double seconds);
    void openAudio();
    void publish();

    std::unique_ptr<app::Game> game;
    std::unique_ptr<window::GlRenderer> renderer;
    std::unique_ptr<window::GameView> view;
    std::unique_ptr<window::InputPump> pump;
    std::unique_ptr<WebInput> input;
    std::unique_ptr<app::BotDriver> bot;
    WebAudioOutput* audio = nullptr;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    int width = 0, height = 0;
    double lastMs = 0;
    double frameSeconds = 1.0 / 60;
    double speed = 0;             // with ?speed=N, fixed steps keeping the game's clock N times the page's
    double owedSeconds = 0;       // game time the fixed steps are behind by
    std::vector<double> lengths;  // seconds, every frame after the first
    std::vector<double> work;     // seconds of each of those frames spent in the game
    double drawnSeconds = 0;
    bool firstShown = false;
    bool audioOpened = false;
    int frames = 0;
    int escapes = 0;  // frames in which the game saw Escape go down (the back button's among them)
};

static std::string parameter(const char* name) {
    char* text = aisle_page_parameter(name);
    std::string value = text;
    free(text);
    return value;
}

bool Page::start(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_TRUE;  // so the multisampled picture (RGBA) can be resolved onto the canvas
    attributes.depth = EM_TRUE;
    attributes.antialias = EM_FALSE;  // the renderer multisamples its own picture
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    attributes.stencil = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;  // each frame is drawn whole: no copy of the last kept
    context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0) {
        error = "this browser has no WebGL2";
        return false;
    }
    emscripten_webgl_make_context_current(context);
    followCanvasSize();
    aisle_mark("context");

    bool software = aisle_software_gl() != 0;
    int samples = software ? 0 : 4;
    if (std::string s = parameter("samples"); s == "0" || s == "2" || s == "4" || s == "8") samples = std::stoi(s);
    renderer = std::make_unique<window::GlRenderer>();
    if (!renderer->init(error, samples)) return false;
    aisle_mark("renderer");
    // On a rasteriser that runs on the processor the scenery's pixels are most of a frame's cost:
    // there it is drawn at about 240x420 and scaled up, the words and panels over it still at the
    // canvas's own pixels. A phone's GPU draws it at the canvas's size.
    int64_t scenePixels = software ? kSoftwareScenePixels : 0;
    if (std::string s = parameter("scene"); !s.empty() && s.find_first_not_of("0123456789") == std::string::npos)
        scenePixels = std::stoll(s);
    renderer->setScenePixelLimit(scenePixels);
    float detail = software ? kSoftwareDetail : 1.0f;
    if (std::string s = parameter("detail"); !s.empty()) {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end && *end == 0 && v > 0 && v <= 1) detail = static_cast<float>(v);
    }
    renderer->setDetailScale(detail);
    if (std::string s = parameter("speed"); !s.empty()) {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (end && *end == 0 && v >= 1 && v <= kFastestSpeed) speed = v;
    }

    app::GameOptions options;
    options.contentRoot = "/content";
    options.dataDir = defaultDataDir();
    options.seed = 1;
    if (std::string s = parameter("seed"); !s.empty() && s.find_first_not_of("0123456789") == std::string::npos)
        options.seed = std::stoull(s);
    bool botPlays = parameter("bot") == "greedy";
    options.startScene = botPlays ? "GamePlay" : "";
    options.screenWidth = width;
    options.screenHeight = height;
    options.prepare = [this, botPlays](World& world) {
        // The game's log in the browser's console: errors as errors, warnings as warnings.
        world.log().addListener([](const LogLine& line) {
            if (line.level == LogLevel::Debug) return;
            aisle_console(line.level == LogLevel::Error ? 1 : 0, line.text.c_str());
        });
        view = std::make_unique<window::GameView>(*renderer, world, Vec2{float(width), float(height)});
        // A player closes the ad placeholders; the bot has nobody to, so they close themselves.
        world.system<AdNetworks>().setAutoClose(botPlays);
        world.system<Platform>().setWallClock(std::make_unique<SystemWallClock>());
    };
    options.release = [this](World&) { view.reset(); };
    game = app::Game::create(options, error);
    if (!game) return false;
    aisle_mark("game");
    World& world = game->world();
    pump = std::make_unique<window::InputPump>(world.system<Input>());
    input = std::make_unique<WebInput>(*pump, [this] { return Vec2{float(width), float(height)}; });
    if (botPlays) bot = std::make_unique<app::BotDriver>(world);
    lastMs = emscripten_get_now();
    return true;
}

// The canvas fills the page's safe area in CSS pixels; it is drawn at the device's own pixels, and
// the game sees every change (a resize, a rotation) as a new screen size.
void Page::followCanvasSize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    double ratio = emscripten_get_device_pixel_ratio();
    int w = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    int h = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    if (w == width && h == height) return;
    width = w;
    height = h;
    emscripten_set_canvas_element_size("#canvas", width, height);
    if (view) view->resize({static_cast<float>(width), static_cast<float>(height)});
}

void Page::frame() {
    double startMs = emscripten_get_now();
    if (firstShown && !audioOpened) openAudio();
    followCanvasSize();
    pump->flush();
    if (speed > 0) {
        // Steps of a 60 Hz frame, as many as keep the game's clock `speed` times the page's: the
        // game's logic goes through the same steps whatever the browser's pace.
        owedSeconds = std::min(owedSeconds + frameSeconds * speed, kFixedStep * kMostFixedSteps);
        while (owedSeconds >= kFixedStep) {
            stepGame(kFixedStep);
            owedSeconds -= kFixedStep;
        }
    } else {
        stepGame(frameSeconds);
    }
    if (!firstShown) aisle_mark("firstStep");
    view->draw(pump.get());
    aisle_after_draw();
    if (audio) audio->pump();
    if (!firstShown) {
        firstShown = true;
        aisle_first_frame_shown();
    }
    double nowMs = emscripten_get_now();
    // The browser paces the frames (its animation frames, 60 a second on most screens); each one's
    // measured length is the next step's time, as in the desktop window.
    double length = (startMs - lastMs) / 1000.0;
    if (firstShown && frames > 0) {
        lengths.push_back(length);
        work.push_back((nowMs - startMs) / 1000.0);
        drawnSeconds += length;
    }
    ++frames;
    frameSeconds = std::clamp(length, 0.001, 0.25);
    lastMs = startMs;
    if (frames % 30 == 0) publish();
}

// Making the game's sounds takes a few hundred milliseconds in the browser, about half of what the
// game needs to start: they are made on the frame after the first, so the page shows the game
// while the sound is still being made. The sources already playing then (the music) are handed to
// the new output where they have got to.
void Page::openAudio() {
    audioOpened = true;
    World& world = game->world();
    auto output = WebAudioOutput::open(world.log());
    audio = output.get();
    world.system<AudioSystem>().setOutput(std::move(output));
    aisle_mark("audio");
}

void Page::stepGame(double seconds) {
    view->beforeStep();
    if (bot) bot->beforeFrame();
    game->step(static_cast<float>(seconds));
    if (game->world().system<Input>().getKeyDown("Escape")) ++escapes;
}

void Page::publish() {
    GameManager* gm = GameManager::instane.get();
    bool running = gm && gm->CanMove;
    window::Extent scene = renderer->lastSceneExtent();
    double first = EM_ASM_DOUBLE({ return Module.aisleFirstFrameMs || -1; });
    // The latest ten seconds of frames, so a level's pace shows rather than the start's.
    size_t keep = std::min<size_t>(lengths.size(), 600);
    std::vector<double> recent(lengths.end() - static_cast<std::ptrdiff_t>(keep), lengths.end());
    std::vector<double> recentWork(work.end() - static_cast<std::ptrdiff_t>(keep), work.end());
    double seconds = 0;
    for (double l : recent) seconds += l;
    auto ms = [&](double p) { return app::FrameMeter::percentile(recent, p) * 1000; };
    auto workMs = [&](double p) { return app::FrameMeter::percentile(recentWork, p) * 1000; };
    aisle_publish_stats(frames, seconds > 0 ? static_cast<double>(recent.size()) / seconds : 0, ms(50), ms(95), ms(99),
                        workMs(50), workMs(95), workMs(99), first, running ? 1 : 0, bot ? bot->levelsStarted() : 0,
                        renderer->drawCallsLastFrame(), static_cast<double>(renderer->indicesLastFrame()), scene.width,
                        scene.height);
}

Page* page = nullptr;

int startPage() {
    page = new Page();
    std::string error;
    if (!page->start(error)) {
        std::fprintf(stderr, "aisle: the game cannot start in this page: %s\n", error.c_str());
        return 1;
    }
    emscripten_set_main_loop([] { page->frame(); }, 0, 0);
    return 0;
}

}  // namespace web

// For the page's script and the tests: a stored integer of the running game (the level reached,
// the coins), read as the game reads it.
extern "C" EMSCRIPTEN_KEEPALIVE int aisle_store_int(const char* key) {
    World* world = web::page ? web::page->world() : nullptr;
    return world ? world->store().getInt(key) : 0;
}

// For the tests: the screen the game lays its UI out on (axis 0 its width, 1 its height, in pixels).
extern "C" EMSCRIPTEN_KEEPALIVE int aisle_screen_size(int axis) {
    World* world = web::page ? web::page->world() : nullptr;
    if (!world) return 0;
    Vec2 size = world->system<UISystem>().screenSize();
    return static_cast<int>(axis == 0 ? size.x : size.y);
}

// For the tests: the frames in which the game saw Escape go down (the phone's back button's too),
// and the frames drawn so far.
extern "C" EMSCRIPTEN_KEEPALIVE int aisle_escapes_seen() { return web::page ? web::page->escapesSeen() : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE int aisle_frames_drawn() { return web::page ? web::page->framesDrawn() : 0; }
