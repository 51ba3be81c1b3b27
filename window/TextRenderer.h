// Words on screen: labels rendered with a Debian font through SDL_ttf into textures, kept while
// they are drawn and let go a few seconds after they stop being drawn.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "engine/UI.h"

typedef struct _TTF_Font TTF_Font;

namespace window {

struct TextTexture {
    unsigned texture = 0;
    int width = 0, height = 0;  // pixels
};

class TextRenderer {
public:
    TextRenderer() = default;
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Finds the regular and bold faces; false with `error` when neither can be opened.
    bool init(std::string& error);
    // White text, wrapped at `wrapWidth` pixels (0: one line), lines aligned like `alignment`.
    // An empty text, or a font that failed, gives a texture of 0.
    const TextTexture& get(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                           engine::TextAnchor alignment);
    // Drops the textures that were not asked for during the last frames.
    void endFrame();

private:
    TTF_Font* font(int pixelSize, bool bold);
    struct Entry {
        TextTexture tex;
        int64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, bool, int, int>;
    std::map<Key, Entry> entries;
    std::map<std::pair<int, bool>, TTF_Font*> fonts;
    std::string regularPath, boldPath;
    int64_t frame = 0;
    bool started = false;
};

// The font files, first match of the usual Debian places; "" when not installed.
std::string findFontFile(bool bold);

}  // namespace window
