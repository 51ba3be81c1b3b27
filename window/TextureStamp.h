// What a generated picture is made of. The window keeps a texture's uploaded picture while its
// stamp stays the same, and makes it again once any of these changes (a tween fading a colour, a
// new pattern, a new snapshot).
#pragma once

#include <cstdint>
#include <string>

#include "engine/Render.h"

namespace window {

struct TextureStamp {
    int width = 0, height = 0;
    engine::TextureSource source = engine::TextureSource::Solid;
    engine::Color color, secondColor;
    std::string icon, pattern, file;
    int repeat = 0;
    uint64_t revision = 0;

    static TextureStamp of(const engine::Texture& t) {
        return {t.width, t.height, t.source, t.color, t.secondColor, t.icon, t.pattern, t.file, t.repeat, t.revision()};
    }
    bool operator==(const TextureStamp&) const = default;
};

}  // namespace window
