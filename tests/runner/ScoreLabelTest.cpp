// The number a gate shows: the placed item's own score, spelled with the label's glyph meshes in
// reading order, so "+6" and "-6" gates tell themselves apart at a glance.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/MeshRecipe.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "runner/Pickable.h"
#include "runner/ScoreLabel.h"

using namespace engine;

namespace {

struct LabelCase {
    const char* name;
    float score;
    std::string shown;   // what the gate reads
    std::string glyphs;  // the glyphs the label has
};

// A gate with its number: the placed item's score and a label with one mesh per glyph given.
struct LabelledGate {
    World world;
    std::map<char, std::unique_ptr<Mesh>> meshes;
    MeshRenderer* renderer = nullptr;

    LabelledGate(float score, const std::string& glyphs, float size = 1, float width = 0) {
        Object* gate = world.createObject("Gate");
        auto* item = gate->addComponent<Pickable>();
        item->PickType = PickableType::Fat;
        item->Score = score;
        item->ShowParticles = false;
        item->CanChangeTexture = false;
        Object* number = world.createObject("Number", gate);
        renderer = number->addComponent<MeshRenderer>();
        auto* label = number->addComponent<ScoreLabel>();
        for (char c : glyphs) {
            auto mesh = std::make_unique<Mesh>();
            mesh->name = std::string("Glyph") + c;
            label->Glyphs.push_back({std::string(1, c), mesh.get()});
            meshes[c] = std::move(mesh);
        }
        label->Advance = 0.3f;
        label->Size = size;
        label->Width = width;
        world.step(1.0f / 60);
    }
};

class ScoreLabelTest : public ::testing::TestWithParam<LabelCase> {
protected:
    LabelledGate gate{GetParam().score, GetParam().glyphs};
};

TEST_P(ScoreLabelTest, SpellsTheScoreLeftToRightAsSeenFromTheFront) {
    const Mesh* drawn = gate.renderer->mesh.get();
    ASSERT_NE(drawn, nullptr);
    std::string spelled;
    float sum = 0, previous = 1e9f;
    for (const MeshPart& part : drawn->recipe.parts) {
        ASSERT_EQ(part.name.size(), 1u);
        spelled += part.name;
        EXPECT_EQ(part.mesh.get(), gate.meshes[part.name[0]].get()) << "the glyph of \"" << part.name << "\"";
        // Read from the front (+z), +x is on the reader's left: each character lies further to -x.
        EXPECT_LT(part.position.x, previous);
        previous = part.position.x;
        sum += part.position.x;
    }
    std::string wanted;
    for (char c : GetParam().shown)
        if (GetParam().glyphs.find(c) != std::string::npos) wanted += c;
    EXPECT_EQ(spelled, wanted);
    if (!GetParam().shown.empty() && wanted.size() == GetParam().shown.size()) {
        EXPECT_NEAR(sum, 0, 1e-4f) << "the number sits in the middle of the label";
    }
    bool missing = wanted.size() != GetParam().shown.size();
    EXPECT_EQ(gate.world.log().contains("has no glyph for"), missing);
}

void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }

const char* const kAllGlyphs = "+-0123456789.";

INSTANTIATE_TEST_SUITE_P(
    Scores, ScoreLabelTest,
    ::testing::Values(LabelCase{"Fit", 6, "+6", kAllGlyphs}, LabelCase{"Fat", -6, "-6", kAllGlyphs},
                      LabelCase{"TwoDigits", -12, "-12", kAllGlyphs}, LabelCase{"Zero", 0, "0", kAllGlyphs},
                      LabelCase{"Half", 2.5f, "+2.5", kAllGlyphs}, LabelCase{"NearlyWhole", 5.98f, "+6", kAllGlyphs},
                      LabelCase{"MissingGlyph", -3, "-3", "+0123456789"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three gates stand side by side, so a long number must shrink to its own gate's width instead of
// running into the next gate's number; a short one keeps the size it was designed at.
TEST(ScoreLabelWidth, ALongNumberShrinksToTheWidthAShortOneKeepsItsSize) {
    struct Case {
        float score;
        float size, width;
        float scale;  // the glyphs' drawn size
    };
    const Case cases[] = {
        {6, 1.5f, 1.0f, 1.5f},           // "+6" needs 0.9: fits
        {-10, 1.5f, 1.0f, 1.0f / 0.9f},  // "-10" needs 1.35
        {4.5f, 1.5f, 0.9f, 0.75f},       // "+4.5" needs 1.8
        {-10, 1.5f, 0, 1.5f},            // no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ScoreLabel::Text(c.score) + " in " + std::to_string(c.width));
        LabelledGate gate(c.score, kAllGlyphs, c.size, c.width);
        const Mesh* drawn = gate.renderer->mesh.get();
        ASSERT_NE(drawn, nullptr);
        const auto& parts = drawn->recipe.parts;
        ASSERT_EQ(parts.size(), ScoreLabel::Text(c.score).size());
        for (const MeshPart& part : parts) {
            EXPECT_NEAR(part.scale.x, c.scale, 1e-4f);
            EXPECT_NEAR(part.scale.y, c.scale, 1e-4f);
        }
        // The characters close up with the glyphs: one advance of the drawn size apart.
        if (parts.size() > 1) {
            EXPECT_NEAR(parts[0].position.x - parts[1].position.x, 0.3f * c.scale, 1e-4f);
        }
    }
}

}  // namespace
