// The shader tools: converting the materials under an object to a cheaper shader, refusing a
// shader the project does not have, registering variants once, and the colour-channel filter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/ShaderTools.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Runs the shader tools on materials and objects made in code, while shaders and the filter's
// material come from the project's content folder, which SetUp makes the resource root. The
// conversion and variant tools are called directly and judged by the materials, the collection and
// the lines they log. The channel filter instead works as the world steps, so its tests change the
// keyword list and step before looking. Materials belong to the fixture and are passed on as raw
// pointers.
class ShaderToolsTest : public SessionTest {
protected:
    std::vector<std::unique_ptr<Material>> materials;

    void SetUp() override {
        startSession(2);
        // A failed ASSERT here keeps the test body from running, so a missing content folder shows
        // up as one clear failure.
        ASSERT_TRUE(world->system<Resources>().setRoot(AISLE_SOURCE_DIR "/content"));
    }
    Material* material(const std::string& name, const std::string& shader) {
        materials.push_back(std::make_unique<Material>());
        materials.back()->name = name;
        materials.back()->shader = shader;
        return materials.back().get();
    }
    MeshRenderer* renderer(Object* parent, const std::string& name, std::vector<Material*> mats) {
        auto* r = world->createObject(name, parent)->addComponent<MeshRenderer>();
        r->setSharedMaterials(mats);
        return r;
    }
    // Counts lines equal to the whole text, so an expected 1 also rules out a message logged
    // twice.
    size_t logged(const std::string& text) {
        size_t n = 0;
        for (auto& l : world->log().lines()) n += l.text == text;
        return n;
    }
};

TEST_F(ShaderToolsTest, ConvertsEachSharedMaterialOnceAndRefusesAnUnknownShader) {
    Object* root = world->createObject("Scenery");
    Material* shared = material("Wood", "Standard");
    Material* other = material("Glass", "Unlit/Color");
    renderer(root, "A", {shared, other});
    renderer(root, "B", {shared});
    Object* hidden = world->createObject("Hidden", root);
    hidden->setActive(false);
    renderer(hidden, "C", {material("Stone", "Standard")});
    auto* tool = root->addComponent<ChangeShader>();

    tool->GetShadersName();
    // The renderers use four slots: Wood twice, Glass, and Stone under the hidden object. Wood is
    // counted once, which leaves 3.
    EXPECT_EQ(tool->listMat.size(), 3u) << "hidden renderers count, a shared material once";
    EXPECT_EQ(logged("3 Materials Found!"), 1u);

    tool->toShader = "Mobile/NoSuchShader";
    tool->ConvertShader();
    EXPECT_EQ(logged("~Shader Not Found : Mobile/NoSuchShader"), 1u);
    EXPECT_EQ(shared->shader, "Standard") << "nothing changes";

    tool->toShader = "Mobile/Diffuse";
    tool->ConvertShader();
    // Two of the three listed materials, Wood and Stone, were on Standard. Glass is on another
    // shader, so it is neither converted nor counted.
    EXPECT_EQ(logged("2 Materials Converted Into : Mobile/Diffuse"), 1u);
    EXPECT_EQ(shared->shader, "Mobile/Diffuse");
    EXPECT_EQ(other->shader, "Unlit/Color");
}

TEST_F(ShaderToolsTest, VariantsAreAddedOncePerPassTheShaderDraws) {
    auto collection = std::make_unique<ShaderVariantCollection>();
    Object* o = world->createObject("Variants");
    auto* tool = o->addComponent<EditShaderVarients>();
    tool->VarientCollection = collection.get();
    tool->ShaderName = "Standard";
    tool->AllKeywords = "FOG_LINEAR";
    const ShaderInfo* standard = findShader(*world, "Standard");
    ASSERT_NE(standard, nullptr);
    tool->Add();
    int added = collection->variantCount();
    // One variant with this keyword goes in for each pass of the shader, so the expected count is
    // taken from the shader itself rather than written as a number.
    EXPECT_EQ(added, static_cast<int>(standard->passes.size()));
    EXPECT_EQ(logged("Variant Added with Pass : ForwardBase, Index : 4"), 1u);
    tool->Add();
    EXPECT_EQ(collection->variantCount(), added) << "the second run adds nothing";

    tool->AllKeywords = "NO_SUCH_KEYWORD";
    tool->Add();
    // The count is compared with the earlier total because the collection keeps its variants
    // throughout; an unknown keyword and an unknown shader must both leave it as it was.
    EXPECT_EQ(collection->variantCount(), added) << "a variant that cannot be built is skipped";
    tool->ShaderName = "Missing";
    tool->Add();
    EXPECT_EQ(collection->variantCount(), added);
}

TEST_F(ShaderToolsTest, TheChannelFilterKeepsTheListedChannels) {
    Object* cam = world->createObject("Camera");
    auto* effect = cam->addComponent<Effect>();
    // The effect has its material and has become the screen filter by the end of the first step,
    // so the checks wait for it.
    world->step(0.02f);
    ASSERT_TRUE(effect->mat) << "the ChromaScreen material is loaded";
    EXPECT_TRUE(effect->mat->isKeywordEnabled("ENABLE_GREEN_CHANNEL"));
    EXPECT_EQ(world->system<RenderSystem>().screenFilter(), effect->mat.get());
    // Editing the list has no effect on the material until the next step, where green, missing
    // from the new list, is switched off.
    effect->keywords = {"ENABLE_RED_CHANNEL", "ENABLE_BLUE_CHANNEL"};
    world->step(0.02f);
    EXPECT_FALSE(effect->mat->isKeywordEnabled("ENABLE_GREEN_CHANNEL"));
    EXPECT_TRUE(effect->mat->isKeywordEnabled("ENABLE_RED_CHANNEL"));
    // All three channels are put back first, so that clearing the list has to switch off three
    // keywords in a single step.
    effect->keywords = {"ENABLE_RED_CHANNEL", "ENABLE_GREEN_CHANNEL", "ENABLE_BLUE_CHANNEL"};
    world->step(0.02f);
    effect->keywords.clear();
    world->step(0.02f);
    EXPECT_TRUE(effect->mat->keywords().empty()) << "every channel taken out at once goes dark";
    effect->setEnabled(false);
    // Disabling removes the filter at once, with no step in between.
    EXPECT_EQ(world->system<RenderSystem>().screenFilter(), nullptr);
}

}  // namespace
