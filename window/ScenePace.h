// Keeps a played window at its frame rate on a rasteriser that runs on the processor, where every
// pixel of the 3D scene costs: when frames keep missing their pace, the scene is drawn at fewer
// pixels (a step down in size) and scaled up to the window, while the UI and its words stay at the
// window's own pixels; when frames have come well within their pace for a while, it goes back up
// a step. A step up that soon misses again makes the next one wait twice as long, so the size does
// not swing to and fro on a machine that only just cannot hold the larger one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace window {

class ScenePace {
public:
    // The sizes it steps through, as shares of the window's width and height.
    static constexpr std::array<float, 5> kScales{1.0f, 0.85f, 0.72f, 0.6f, 0.5f};
    // Frames at the start (shaders compiled, the level built) that are not judged.
    static constexpr int kWarmUp = 60;
    // Frames judged together; a step down when a third of them were late.
    static constexpr int kWindow = 30;
    // Calm frames in a row before the first step up; doubled by each step up that did not hold.
    static constexpr int kFirstWaitUp = 180;
    static constexpr int kLongestWaitUp = 3600;
    // Frames a step up must hold before it counts as held.
    static constexpr int kHeld = 4 * kWindow;

    // One frame: its whole length and the part of it worked before the pacing wait, in seconds,
    // and the frame's budget (one over the target rate). True when the size changed.
    bool add(double frame, double work, double budget);

    float scale() const { return kScales[step]; }
    int changes() const { return changed; }
    // The scene's pixel limit (GlRenderer::setScenePixelLimit) for a scene of this size (without
    // the limit) at the current step, or at a share of its width and height; 0 at full size.
    int64_t pixelLimit(int width, int height) const { return pixelLimit(width, height, scale()); }
    static int64_t pixelLimit(int width, int height, float share);

private:
    size_t step = 0;
    int seen = 0;
    int judged = 0, late = 0;  // of the current window of frames
    int calm = 0;              // frames in a row well within their pace
    int waitUp = kFirstWaitUp;
    int sinceUp = -1;  // frames judged since the last step up, until it has held; -1: none pending
    int changed = 0;
};

}  // namespace window
