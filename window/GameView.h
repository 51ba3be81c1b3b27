// What a player sees of one world on one drawing surface, the same in the desktop window and in
// the browser page: the surface's size is the game's screen (after a resize or a rotation the
// render surface keeps the share of it the performance profile chose), a shown banner is taken out
// of the UI's safe area as a phone's inset would be, the world's photo post is drawn by this
// renderer, toasts show over the game, and each frame is drawn with the full-screen ad placeholder
// or the banner and the toasts over it.
#pragma once

#include "engine/Math.h"
#include "engine/World.h"
#include "window/GlRenderer.h"
#include "window/InputPump.h"

namespace window {

// The world's screen is a surface of this many pixels: the display and the UI take its size, and
// the render surface keeps the share of the display it had (the performance profile's resolution
// factor), so a resize or a rotation does not undo the profile's choice.
void fitScreen(engine::World& world, engine::Vec2 surface);
// The UI's safe area on such a surface: all of it, or, while a banner shows, all but the banner's
// strip at the bottom, as a phone's inset would be, so panels that fit the safe area keep their
// buttons above it.
void fitSafeArea(engine::World& world, engine::Vec2 surface, bool banner);

class GameView {
public:
    // The world draws on this surface from now on (pixels, width by height).
    GameView(GlRenderer& renderer, engine::World& world, engine::Vec2 surface);
    // The world's photo post no longer draws here.
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    // The surface has a new size (a resized window, a rotated phone, a new pixel ratio).
    void resize(engine::Vec2 surface);
    engine::Vec2 surface() const { return size; }
    // Before each game step: the safe area follows the banner, so the panels fit round it in the
    // frame it shows in.
    void beforeStep();
    // What the world shows now. Presses the pump held back while an ad showed go to the ad, and
    // from now on presses are held back while one shows.
    void draw(InputPump* pump);

private:
    GlRenderer& renderer;
    engine::World& world;
    engine::Vec2 size;
    bool bannerInset = false;  // the banner's strip is out of the safe area
};

}  // namespace window
