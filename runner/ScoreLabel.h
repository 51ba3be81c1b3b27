// The number on a gate: the score of the item it belongs to ("+6", "-6"), spelled in glyph meshes
// from content and drawn by its own mesh renderer, so each placed gate shows what it does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

class ScoreLabel : public engine::Component {
public:
    struct Glyph {
        std::string Char;
        engine::Ref<engine::Mesh> Mesh;
        void reflect(engine::Reflector& r);
    };
    std::vector<Glyph> Glyphs;
    // From one character's middle to the next, in the glyphs' own lengths.
    float Advance = 0.3f;
    // How much larger than designed the glyphs are drawn (the advance grows with them).
    float Size = 1;
    // The widest the whole number may be, in the same lengths as the advance (0: no limit). A
    // longer number ("-10", "+4.5") is drawn smaller rather than running past the gate's edges
    // into the gate beside it.
    float Width = 0;

    void reflect(engine::Reflector& r) override;
    void start() override;

    // "+6", "-6", "0"; a score with a fraction keeps one decimal ("+2.5").
    static std::string Text(float score);

private:
    // The label's own mesh: an assembly of the glyphs, centred on the object. Characters run
    // along -x, so they read left to right from the label's +z side (the side a gate turns
    // towards the bride).
    std::unique_ptr<engine::Mesh> spelled;
};
