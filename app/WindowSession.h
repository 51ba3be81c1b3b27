// The desktop window a session draws in: SDL's video, one resizable window with an OpenGL 3.3
// context, the renderer, and the window's sizes in points and pixels. `aisle play` and
// `aisle gallery` open one, attach their game's world to it and draw that world frame by frame.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "engine/Math.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "window/GameView.h"
#include "window/GlRenderer.h"
#include "window/InputPump.h"

struct SDL_Window;

namespace app {

class WindowSession {
public:
    struct Options {
        int width = 540, height = 960;
        bool fitToScreen = false;  // shrink a window taller than the screen, keeping its shape
        // Multisample anti-aliasing (0, 2, 4 or 8); -1 chooses: 4, or 0 when a software rasteriser
        // plays in real time.
        int samples = -1;
        bool recording = false;  // pictures only (screenshots, the gallery): nothing is timed
    };
    // Null with `error` saying why (no display, no GL 3.3 context, shaders that fail).
    static std::unique_ptr<WindowSession> open(const Options& options, std::string& error);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    window::GlRenderer& renderer() { return *drawer; }
    engine::Vec2 drawableSize() const { return drawable; }
    engine::Vec2 windowSize() const { return points; }
    int width() const { return static_cast<int>(drawable.x); }
    int height() const { return static_cast<int>(drawable.y); }
    // Whether the GL driver draws in software (Mesa's llvmpipe and the like).
    bool softwareRendering() const { return software; }

    // The world draws here from now on: its screen is the drawable surface and its photo post is
    // rendered by this window. Detach before the world goes.
    void attach(engine::World& world);
    void detach(engine::World& world);
    // Window events to the input (sizes followed); false once the window was closed.
    bool pumpEvents(window::InputPump& pump);
    // What the world shows now, the ad placeholder or banner over it; presses that went to the
    // placeholder go to the ad.
    void draw(engine::World& world, window::InputPump* pump);
    // The picture just drawn, row 0 at the bottom.
    engine::Image picture();
    // Hands what was drawn to the driver to be filled in, without waiting for it; present shows it.
    void flush();
    void present();

private:
    WindowSession() = default;
    void refreshSizes();

    SDL_Window* sdlWindow = nullptr;
    void* context = nullptr;
    bool sdlStarted = false;
    bool software = false;
    std::unique_ptr<window::GlRenderer> drawer;
    std::unique_ptr<window::GameView> view;  // of the attached world
    engine::Vec2 points, drawable;
    engine::World* attached = nullptr;
};

}  // namespace app
