// Words on screen: labels rendered with a Debian font through stb_truetype into textures, kept
// while they are drawn and let go a few seconds after they stop being drawn. The same code draws
// the desktop window's text and the browser's, which has no font library of its own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/UI.h"

namespace window {

struct TextTexture {
    unsigned texture = 0;
    int width = 0, height = 0;  // pixels
};

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Finds the regular and bold faces; false with `error` when neither can be opened.
    bool init(std::string& error);
    // White text, wrapped at `wrapWidth` pixels between words (0: one line; a word longer than the
    // width stands on a line of its own), lines aligned like `alignment`.
    // An empty text, or a font that failed, gives a texture of 0.
    const TextTexture& get(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                           engine::TextAnchor alignment);
    // Drops the textures that were not asked for during the last frames.
    void endFrame();

private:
    struct Face;
    struct Entry {
        TextTexture tex;
        int64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, bool, int, int>;
    std::map<Key, Entry> entries;
    std::unique_ptr<Face> regular, bold;
    int64_t frame = 0;
};

// The font files, first match of the usual Debian places; "" when not installed.
std::string findFontFile(bool bold);

}  // namespace window
