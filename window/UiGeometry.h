// Shapes of the UI as the window draws them, in screen pixels from the bottom-left corner: the
// visible part of a filled picture (bars that empty sideways, timers that sweep round) and where a
// label's text lands inside its rectangle.
#pragma once

#include <vector>

#include "engine/Math.h"
#include "engine/UI.h"

namespace window {

struct UiVertex {
    float x, y;  // pixels
    float u, v;  // texture coordinates, 0..1 across the picture's part of its texture
};

// Triangles (three vertices each) covering what is shown of `rect`, with `uv` the picture's part of
// its texture. Simple pictures and full fills are the whole rectangle; an empty fill is nothing.
// Horizontal fills grow from the left (origin 0) or the right (1); vertical ones from the bottom
// (0) or the top (1); radial ones sweep round the centre from the bottom (0), right (1), top (2) or
// left (3), clockwise unless told otherwise.
std::vector<UiVertex> fillTriangles(const engine::Rect& rect, const engine::Rect& uv, engine::ImageType type,
                                    engine::FillMethod method, int origin, float amount, bool clockwise);

// The bottom-left corner of a text block of `textSize` pixels placed in `rect` by `alignment`.
// Text wider or taller than the rectangle overflows it evenly around centred anchors.
engine::Vec2 alignText(const engine::Rect& rect, engine::Vec2 textSize, engine::TextAnchor alignment);

// The part of a texture a sprite shows, in 0..1 texture coordinates (the whole texture without a rect).
engine::Rect spriteUv(const engine::Sprite* sprite, int textureWidth, int textureHeight);

}  // namespace window
