/*
 * Builds a mesh that spells a number once, when the component starts, and hands it to the renderer
 * on the same object. The number comes from the nearest Pickable found upward, passes through
 * Text, and becomes one mesh part per character. A later change of that score does not alter the
 * label.
 */
#include "runner/ScoreLabel.h"

#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "engine/MeshRecipe.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "runner/Pickable.h"

using namespace engine;

void ScoreLabel::Glyph::reflect(Reflector& r) {
    reflectChecked(
        r, "Char", Char, [](const std::string& c) { return c.size() == 1; }, "must be one character");
    r.field("Mesh", Mesh);
}

void ScoreLabel::reflect(Reflector& r) {
    r.field("Glyphs", Glyphs);
    reflectChecked(
        r, "Advance", Advance, [](float v) { return v > 0 && std::isfinite(v); }, "must be above 0");
    reflectChecked(
        r, "Size", Size, [](float v) { return v > 0 && std::isfinite(v); }, "must be above 0");
    reflectChecked(
        r, "Width", Width, [](float v) { return v >= 0 && std::isfinite(v); }, "must be 0 (no limit) or above");
}

std::string ScoreLabel::Text(float score) {
    float whole = std::round(score);
    char buffer[32];
    // Scores within 0.05 of a whole number drop the decimal: 4.96 gives "+5", 2.5 gives "+2.5".
    if (std::fabs(score - whole) < 0.05f)
        std::snprintf(buffer, sizeof buffer, "%+d", static_cast<int>(whole));
    else
        std::snprintf(buffer, sizeof buffer, "%+.1f", static_cast<double>(score));
    std::string text = buffer;
    // The sign flag prints zero as "+0", and -0.04 also rounds to that.
    return text == "+0" ? "0" : text;
}

void ScoreLabel::start() {
    auto* renderer = object().getComponent<MeshRenderer>();
    const Pickable* item = object().getComponentInParent<Pickable>();
    if (!renderer || !item) {
        world().log().warning("ScoreLabel on \"" + object().path() + "\" needs a MeshRenderer and an item above it");
        return;
    }
    std::string text = Text(item->Score);
    auto mesh = std::make_unique<Mesh>();
    mesh->name = "ScoreLabel " + text;
    mesh->recipe.kind = RecipeKind::Assembly;
    // Each character takes one advance, so that is the width the whole number needs.
    float size = Size;
    // With Advance 0.3 and Size 1, "+4.5" needs 1.2; a Width of 0.9 cuts size to 0.75 and the step
    // to 0.225.
    float needed = Advance * Size * static_cast<float>(text.size());
    if (Width > 0 && needed > Width) size *= Width / needed;
    float step = Advance * size;
    // Half the span between the outer characters' middles, so the row centres on the origin: four
    // characters at step 0.225 start at 0.3375 and end at -0.3375.
    float first = step * static_cast<float>(text.size() - 1) * 0.5f;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string c(1, text[i]);
        const Glyph* glyph = nullptr;
        for (const Glyph& g : Glyphs)
            if (g.Char == c && g.Mesh) glyph = &g;
        if (!glyph) {
            world().log().warning("ScoreLabel on \"" + object().path() + "\" has no glyph for \"" + c + "\"");
            // The position depends on i, so a skipped character leaves its space empty.
            continue;
        }
        MeshPart part;
        part.name = c;
        part.mesh = glyph->Mesh;
        part.position = {first - step * static_cast<float>(i), 0, 0};
        part.scale = {size, size, 1};
        mesh->recipe.parts.push_back(part);
    }
    // The renderer is given a plain pointer, while spelled keeps the mesh alive; the pointer must
    // be taken before the move empties the local one.
    renderer->mesh = mesh.get();
    spelled = std::move(mesh);
}
