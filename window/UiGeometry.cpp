/*
 * Computes where UI pictures and text land, without touching GL. Fills are worked out on a square
 * running from -1 to 1 both ways, and a shared mapping turns each point into a pixel position and
 * a texture coordinate together, so a partial fill crops the picture instead of squeezing it.
 * Radial fills become a fan of triangles around the centre.
 */
#include "window/UiGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/Render.h"

using namespace engine;

namespace window {

namespace {

// A point of the rectangle given in -1..1 across and up, with its texture coordinate.
UiVertex at(const Rect& r, const Rect& uv, float nx, float ny) {
    float fx = (nx + 1) / 2, fy = (ny + 1) / 2;
    return {r.x + fx * r.width, r.y + fy * r.height, uv.x + fx * uv.width, uv.y + fy * uv.height};
}

void addQuad(std::vector<UiVertex>& out, const Rect& r, const Rect& uv, float x0, float y0, float x1, float y1) {
    UiVertex a = at(r, uv, x0, y0), b = at(r, uv, x1, y0), c = at(r, uv, x1, y1), d = at(r, uv, x0, y1);
    out.insert(out.end(), {a, b, c, a, c, d});
}

// On the square -1..1, the boundary point in direction `angle` (radians, counter-clockwise from +x).
Vec2 boundary(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    // Dividing by the larger component pushes the point out to the square's edge: 45 degrees gives
    // (1, 1). The divisor is at least about 0.7, so never zero.
    float k = std::max(std::fabs(c), std::fabs(s));
    return {c / k, s / k};
}

}  // namespace

std::vector<UiVertex> fillTriangles(const Rect& rect, const Rect& uv, ImageType type, FillMethod method, int origin,
                                    float amount, bool clockwise) {
    std::vector<UiVertex> out;
    // NaN would pass through the clamp; it and both infinities count as empty.
    if (!std::isfinite(amount)) amount = 0;
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (type == ImageType::Simple || amount >= 1.0f) {
        addQuad(out, rect, uv, -1, -1, 1, 1);
        return out;
    }
    if (amount <= 0) return out;
    // The square is 2 wide, so an amount of 0.25 covers 0.5 of it: from -1 to -0.5 when growing
    // from the left.
    float span = 2 * amount;
    switch (method) {
        case FillMethod::Horizontal:
            if (origin == 1)
                addQuad(out, rect, uv, 1 - span, -1, 1, 1);
            else
                addQuad(out, rect, uv, -1, -1, -1 + span, 1);
            return out;
        case FillMethod::Vertical:
            if (origin == 1)
                addQuad(out, rect, uv, -1, 1 - span, 1, 1);
            else
                addQuad(out, rect, uv, -1, -1, 1, -1 + span);
            return out;
        case FillMethod::Radial360:
            break;
    }
    static constexpr float kStart[] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
    float start = kStart[std::clamp(origin, 0, 3)];
    // Angles grow counter-clockwise, hence the negative sweep for clockwise. A quarter from the
    // top runs from 90 to 0 degrees, passes the corner at 45 and yields two triangles.
    float sweep = amount * 2 * kPi * (clockwise ? -1.0f : 1.0f);
    // Corners sit at odd multiples of 45 degrees; each piece of the sweep between them is one triangle.
    std::vector<float> angles{start};
    float step = kPi / 2;
    // The nearest corner at or before `start`. The small tolerance in the loops skips a corner
    // equal to `start`, which would add a triangle without area.
    float first = std::floor((start - kPi / 4) / step) * step + kPi / 4;
    if (clockwise) {
        for (float a = first; a > start + sweep; a -= step)
            if (a < start - 1e-5f) angles.push_back(a);
    } else {
        for (float a = first + step; a < start + sweep; a += step)
            if (a > start + 1e-5f) angles.push_back(a);
    }
    angles.push_back(start + sweep);
    UiVertex centre = at(rect, uv, 0, 0);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        Vec2 p = boundary(angles[i]), q = boundary(angles[i + 1]);
        out.insert(out.end(), {centre, at(rect, uv, p.x, p.y), at(rect, uv, q.x, q.y)});
    }
    return out;
}

Vec2 alignText(const Rect& rect, Vec2 textSize, TextAnchor alignment) {
    int column = static_cast<int>(alignment) % 3;  // left, centre, right
    int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
    float x = column == 0   ? rect.x
              : column == 1 ? rect.x + (rect.width - textSize.x) / 2
                            : rect.x + rect.width - textSize.x;
    // y grows upwards, so upper anchors subtract the text height from the rectangle's top edge.
    float y = row == 0   ? rect.y + rect.height - textSize.y
              : row == 1 ? rect.y + (rect.height - textSize.y) / 2
                         : rect.y;
    return {x, y};
}

Rect spriteUv(const Sprite* sprite, int textureWidth, int textureHeight) {
    if (!sprite || textureWidth <= 0 || textureHeight <= 0 || sprite->rect.width <= 0 || sprite->rect.height <= 0)
        return {0, 0, 1, 1};
    // A sprite at x 128, 64 wide, in a 256-wide texture gives x 0.5 and width 0.25.
    float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
    return {sprite->rect.x / w, sprite->rect.y / h, sprite->rect.width / w, sprite->rect.height / h};
}

}  // namespace window
