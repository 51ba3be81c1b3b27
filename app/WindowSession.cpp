#include "app/WindowSession.h"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>

#include "window/GlHeaders.h"

using namespace engine;

namespace app {

namespace {

// Mesa's software rasteriser takes and gives back megabytes of the heap every frame; the C library
// would hand the top of the heap back to the system each time and fault it in again on the next
// frame, which cost about 40% of the main thread at 540x960. The heap keeps its top instead.
void keepTheHeapsTop() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

bool softwareRenderer() {
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

}  // namespace

std::unique_ptr<WindowSession> WindowSession::open(const Options& options, std::string& error) {
    keepTheHeapsTop();
    std::unique_ptr<WindowSession> s(new WindowSession());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("the display cannot be opened (") + SDL_GetError() + ")";
        return nullptr;
    }
    s->sdlStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    int width = options.width, height = options.height;
    SDL_Rect usable{};
    if (options.fitToScreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && height > usable.h - 40) {
        double k = std::max(0.2, static_cast<double>(usable.h - 40) / static_cast<double>(height));
        width = static_cast<int>(width * k);
        height = static_cast<int>(height * k);
    }
    s->sdlWindow = SDL_CreateWindow("Aisle Dash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s->sdlWindow) {
        error = std::string("no window (") + SDL_GetError() + ")";
        return nullptr;
    }
    s->context = SDL_GL_CreateContext(s->sdlWindow);
    if (!s->context) {
        error = std::string("no OpenGL 3.3 context (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);  // the loop paces itself to the game's target frame rate
    s->drawer = std::make_unique<window::GlRenderer>();
    // Multisampling doubles a software rasteriser's frame time; played there it is left off
    // unless asked for. Pictures (screenshots, the gallery) are not timed and keep it.
    s->software = softwareRenderer();
    int samples = options.samples >= 0 ? options.samples : (s->software && !options.recording ? 0 : 4);
    if (!s->drawer->init(error, samples)) return nullptr;
    s->refreshSizes();
    return s;
}

WindowSession::~WindowSession() {
    view.reset();
    attached = nullptr;
    drawer.reset();  // its GL objects go while the context is still there
    if (context) SDL_GL_DeleteContext(context);
    if (sdlWindow) SDL_DestroyWindow(sdlWindow);
    if (sdlStarted) SDL_Quit();
}

void WindowSession::refreshSizes() {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdlWindow, &w, &h);
    points = {static_cast<float>(w), static_cast<float>(h)};
    SDL_GL_GetDrawableSize(sdlWindow, &w, &h);
    drawable = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
}

void WindowSession::attach(World& world) {
    view.reset();
    view = std::make_unique<window::GameView>(*drawer, world, drawable);
    attached = &world;
}

void WindowSession::detach(World& world) {
    if (attached != &world) return;
    view.reset();
    attached = nullptr;
}

bool WindowSession::pumpEvents(window::InputPump& pump) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
            refreshSizes();
            if (view) view->resize(drawable);
        }
        pump.handle(e, points, drawable);
    }
    if (view) view->beforeStep();
    if (pump.quitRequested()) return false;
    pump.flush();
    return true;
}

void WindowSession::draw(World& world, window::InputPump* pump) {
    if (attached == &world && view) view->draw(pump);
}

Image WindowSession::picture() {
    glFinish();
    return drawer->readPixels(width(), height());
}

void WindowSession::flush() { glFlush(); }

void WindowSession::present() { SDL_GL_SwapWindow(sdlWindow); }

}  // namespace app
