// Rendering data: per-renderer material copies, keywords and properties, blend shapes, particle
// playback, off-screen images and the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "tests/support/AssetTableContext.h"
#include "tests/support/EngineChecks.h"

using namespace engine;
using namespace test_support;

namespace {

// None of the fixture's materials has this colour, so finding it on one proves that a paint
// reached it.
constexpr Color kRed{1, 0, 0, 1};

}  // namespace

// ---- material copies ----

class MaterialCopyTest : public ::testing::Test {
protected:
    // Both renderers start from the same asset, whose fields are set to distinct values so that a
    // copy that loses one is noticed.
    void SetUp() override {
        texture.name = "Textures/Carpet";
        shared.name = "Materials/Carpet";
        shared.shader = "Mobile/Diffuse";
        shared.color = {0.9f, 0.8f, 0.7f, 1.0f};
        shared.mainTexture = &texture;
        shared.renderQueue = 2100;
        shared.enableKeyword("_EMISSION");
        shared.setFloat("_Glossiness", 0.4f);
        other.name = "Materials/Gold";
        other.color = {1.0f, 0.85f, 0.0f, 1.0f};
        a = world.createObject("A")->addComponent<MeshRenderer>();
        b = world.createObject("B")->addComponent<MeshRenderer>();
        a->setSharedMaterial(&shared);
        b->setSharedMaterial(&shared);
    }

    World world;
    Texture texture;
    Material shared;
    Material other;
    MeshRenderer* a = nullptr;
    MeshRenderer* b = nullptr;
};

TEST_F(MaterialCopyTest, PaintingOneRendererLeavesTheOtherAndTheAssetAlone) {
    // The colour is kept by value before painting. Comparing with the asset later would prove
    // nothing if the paint had leaked into it.
    Color original = shared.color;
    a->material()->color = kRed;
    EXPECT_EQ(a->material()->color, kRed);
    EXPECT_EQ(shared.color, original);
    // The copy for this renderer is made only now, after the first was painted, so a red result
    // would mean that the asset itself had changed.
    EXPECT_EQ(b->material()->color, original) << "the other renderer copies the untouched asset";
    EXPECT_EQ(a->sharedMaterial(), &shared);
    EXPECT_EQ(b->sharedMaterial(), &shared);
    EXPECT_NE(a->material(), b->material());
    EXPECT_EQ(a->drawnMaterial(0), a->material()) << "once copied, the copy is what is drawn";
}

TEST_F(MaterialCopyTest, CopyKeepsEverySettingAndIsMadeOnce) {
    // These two checks must come before the first call to material(), since that call makes the
    // copy. Asking for the drawn material does not.
    EXPECT_FALSE(a->hasOwnCopy(0));
    EXPECT_EQ(a->drawnMaterial(0), &shared) << "nothing is copied before it is asked for";
    Material* copy = a->material();
    EXPECT_EQ(a->material(), copy);
    EXPECT_EQ(copy->name, "Materials/Carpet (Instance)");
    EXPECT_EQ(copy->shader, "Mobile/Diffuse");
    EXPECT_EQ(copy->mainTexture.get(), &texture);
    EXPECT_EQ(copy->renderQueue, 2100);
    EXPECT_TRUE(copy->isKeywordEnabled("_EMISSION"));
    EXPECT_FLOAT_EQ(copy->getFloat("_Glossiness"), 0.4f);
    // Changing the copy must not reach the asset, so keywords and floats have to be held
    // separately by each material and not shared through a pointer.
    copy->disableKeyword("_EMISSION");
    copy->setFloat("_Glossiness", 0.9f);
    EXPECT_TRUE(shared.isKeywordEnabled("_EMISSION"));
    EXPECT_FLOAT_EQ(shared.getFloat("_Glossiness"), 0.4f);
}

TEST_F(MaterialCopyTest, MaterialsCopiesEverySlotAndKeepsAnEarlierCopy) {
    a->setSharedMaterials({&shared, &other});
    // Only the first slot is copied here. The later call to materials() has to keep this painted
    // copy and make a new one just for the second slot.
    Material* first = a->material();
    first->color = kRed;
    std::vector<Material*> all = a->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[0]->color, kRed);
    EXPECT_NE(all[1], &other);
    all[1]->color = kRed;
    EXPECT_NE(other.color, kRed);
    EXPECT_EQ(a->sharedMaterials(), (std::vector<Material*>{&shared, &other}));
}

TEST_F(MaterialCopyTest, SettingASharedMaterialDropsTheCopy) {
    // The handle does not keep the copy alive and tests false once it is gone, where a plain
    // pointer would be left dangling.
    Ref<Material> copy(a->material());
    copy->color = kRed;
    a->setSharedMaterial(&other);
    EXPECT_FALSE(copy) << "the replaced copy is released";
    EXPECT_EQ(a->drawnMaterial(0), &other);
    EXPECT_EQ(a->material()->color, other.color) << "the next copy is of the new asset";
}

TEST_F(MaterialCopyTest, CopiesDieWithTheirRenderer) {
    Ref<Material> copyA(a->material());
    Ref<Material> copyB(b->material());
    // The two renderers go by different routes, one destroyed as a component and the other along
    // with its object. Both routes must free the copy.
    world.destroy(b);
    world.destroy(&a->object());
    EXPECT_TRUE(copyA) << "destruction waits for the end of the frame";
    world.step(0.02f);
    EXPECT_FALSE(copyA);
    EXPECT_FALSE(copyB);
    EXPECT_EQ(shared.color, (Color{0.9f, 0.8f, 0.7f, 1.0f}));
}

TEST_F(MaterialCopyTest, AnEmptySlotGetsADefaultCopy) {
    auto* bare = world.createObject("Bare")->addComponent<MeshRenderer>();
    EXPECT_EQ(bare->sharedMaterial(), nullptr);
    EXPECT_EQ(bare->drawnMaterial(0), nullptr);
    // With no material to copy, a default one is made and the renderer gains a slot for it. The
    // shared material stays null, so only the drawn material shows the change.
    Material* m = bare->material();
    ASSERT_NE(m, nullptr);
    m->color = kRed;
    EXPECT_EQ(bare->materialCount(), 1);
    EXPECT_EQ(bare->sharedMaterial(), nullptr);
    EXPECT_EQ(bare->drawnMaterial(0), m);
}

// ---- material keywords, properties and reading ----

TEST(MaterialTest, KeywordsAreASet) {
    Material m;
    m.enableKeyword("_NORMALMAP");
    m.enableKeyword("_EMISSION");
    // Adding a keyword twice and adding an empty one both change nothing. The list comes back
    // sorted, so _EMISSION is first although it was added second.
    m.enableKeyword("_NORMALMAP");
    m.enableKeyword("");
    EXPECT_EQ(m.keywords(), (std::vector<std::string>{"_EMISSION", "_NORMALMAP"}));
    // Disabling a keyword that was never enabled does nothing.
    m.disableKeyword("_FOG");
    m.disableKeyword("_NORMALMAP");
    EXPECT_FALSE(m.isKeywordEnabled("_NORMALMAP"));
    EXPECT_TRUE(m.isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.keywords().size(), 1u);
}

TEST(MaterialTest, NamedPropertiesAndTheMainOnes) {
    Material m;
    Texture tex;
    m.setColor("_Color", kRed);
    EXPECT_EQ(m.color, kRed) << "_Color is the main colour";
    m.setTexture("_MainTex", &tex);
    EXPECT_EQ(m.mainTexture.get(), &tex) << "_MainTex is the main texture";
    m.setColor("_EmissionColor", {0, 1, 0, 1});
    EXPECT_EQ(m.getColor("_EmissionColor"), (Color{0, 1, 0, 1}));
    // Names that were never set read as white, zero or null. Only hasProperty() can tell them from
    // properties that were given those same values.
    EXPECT_EQ(m.getColor("_Missing"), Color::white());
    EXPECT_EQ(m.getFloat("_Missing"), 0.0f);
    EXPECT_EQ(m.getTexture("_Missing"), nullptr);
    EXPECT_TRUE(m.hasProperty("_Color"));
    EXPECT_TRUE(m.hasProperty("_EmissionColor"));
    EXPECT_FALSE(m.hasProperty("_Missing"));
}

TEST(MaterialTest, ReadsFromContentAndWritesBackTheSame) {
    Texture tex;
    tex.name = "Textures/Veil";
    AssetTableContext ctx;
    // Content refers to textures by name, so the texture has to be in the table before the
    // material is read.
    ctx.add(tex);
    Json source = Json::parse(R"({
        "Shader": "Unlit/Texture",
        "Color": "#FF000080",
        "MainTexture": "Textures/Veil",
        "RenderQueue": 3000,
        "Keywords": ["_FOG", "_EMISSION", "_FOG"],
        "Colors": {"_EmissionColor": [0, 1, 0]},
        "Floats": {"_Cutoff": 0.25},
        "Textures": {"_DetailTex": {"asset": "Textures/Veil"}}
    })");
    Material m;
    readFields(m, source, ctx);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    EXPECT_EQ(m.shader, "Unlit/Texture");
    // The last hex pair, 80, is 128 of 255, an alpha of about 0.502.
    EXPECT_TRUE(near(m.color, {1, 0, 0, 128.0f / 255.0f}));
    EXPECT_EQ(m.mainTexture.get(), &tex);
    EXPECT_TRUE(m.transparent());
    EXPECT_EQ(m.keywords(), (std::vector<std::string>{"_EMISSION", "_FOG"}));
    EXPECT_EQ(m.getColor("_EmissionColor"), (Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(m.getFloat("_Cutoff"), 0.25f);
    // A texture may be written as a plain name, as for MainTexture, or as an object with an asset
    // key. Both lead to the same texture.
    EXPECT_EQ(m.getTexture("_DetailTex"), &tex);

    Json written = writeFields(m, ctx);
    Material again;
    readFields(again, written, ctx);
    EXPECT_TRUE(ctx.errors.empty());
    // The second writing is compared with the first and not with the source, because the source
    // repeats a keyword that reading drops.
    EXPECT_EQ(writeFields(again, ctx), written);
}

TEST(MaterialTest, BadContentIsReportedAndKeepsTheOldValue) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"RenderQueue": 9000})", "RenderQueue: must be 0..5000"},
        {R"({"Colors": {"_Tint": "red"}})", "Colors._Tint: expected a colour"},
        {R"({"Colors": [1, 2]})", "Colors: expected an object"},
        {R"({"Keywords": "_FOG"})", "Keywords: expected a list"},
        {R"({"MainTexture": "Textures/Nowhere"})", "MainTexture: no Texture named"},
        {R"({"Shine": 1})", "Shine: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A new context and material for each case keep one case's error from satisfying the next.
        AssetTableContext ctx;
        Material m;
        readFields(m, Json::parse(c.json), ctx);
        EXPECT_TRUE(ctx.hasError(c.error)) << (ctx.errors.empty() ? "no error" : ctx.errors.front());
        // These checks run for every case, whichever field was bad, so a refused value must not
        // disturb the other fields either.
        EXPECT_EQ(m.renderQueue, Material::kQueueGeometry);
        EXPECT_FALSE(m.hasProperty("_Tint"));
        EXPECT_TRUE(m.keywords().empty());
    }
}

TEST(MaterialTest, ShaderVariantsAreCountedOnceAndWarmUpIsUndoneByNewOnes) {
    ShaderVariantCollection svc;
    EXPECT_TRUE(svc.add({"Standard", {"_FOG", "_EMISSION"}}));
    EXPECT_FALSE(svc.add({"Standard", {"_EMISSION", "_FOG"}})) << "keyword order does not make a new variant";
    EXPECT_TRUE(svc.add({"Standard", {}}));
    EXPECT_EQ(svc.variantCount(), 2);
    EXPECT_TRUE(svc.contains({"Standard", {"_FOG", "_EMISSION", "_FOG"}}));
    EXPECT_FALSE(svc.isWarmedUp());
    svc.warmUp();
    EXPECT_TRUE(svc.isWarmedUp());
    // The order of keywords is ignored, so this variant is already known and the warmed-up state
    // holds. The new shader added next ends it, while the count of warm-ups stays at 1.
    svc.add({"Standard", {"_FOG", "_EMISSION"}});
    EXPECT_TRUE(svc.isWarmedUp()) << "a known variant needs no new warm-up";
    svc.add({"Unlit/Color", {}});
    EXPECT_FALSE(svc.isWarmedUp());
    EXPECT_EQ(svc.warmUpCount(), 1);
}

// ---- blend shapes ----

class RenderBlendShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        body.name = "Meshes/Bride";
        body.primitive = PrimitiveKind::Custom;
        body.file = "meshes/bride.obj";
        // Three names make 0 to 2 the valid indices, in this order, so "Slim" is index 1.
        body.blendShapes = {"Fat", "Slim", "Smile"};
        bride = world.createObject("Bride")->addComponent<SkinnedMeshRenderer>();
        bride->mesh = &body;
    }
    World world;
    Mesh body;
    SkinnedMeshRenderer* bride = nullptr;
};

TEST_F(RenderBlendShapeTest, WeightsByIndexClampAndRejectOutOfRange) {
    struct Case {
        int index;
        float weight;
        float readBack;
        bool warns;
    };
    // Weights are held to 0..100 without a warning: 150 becomes 100 and -5 becomes 0. Indices 3
    // and -1 are outside the three shapes, so the write is dropped with a warning and they read as
    // 0.
    const Case cases[] = {
        {0, 50.0f, 50.0f, false}, {2, 150.0f, 100.0f, false}, {1, -5.0f, 0.0f, false},
        {3, 10.0f, 0.0f, true},   {-1, 10.0f, 0.0f, true},
    };
    EXPECT_EQ(bride->blendShapeCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " weight " + std::to_string(c.weight));
        // The log is cleared so that a warning can come only from the current case. The renderer
        // is not reset, which is why the weights can be checked together after the loop.
        world.log().clear();
        bride->setBlendShapeWeight(c.index, c.weight);
        EXPECT_FLOAT_EQ(bride->getBlendShapeWeight(c.index), c.readBack);
        EXPECT_EQ(logged(world, LogLevel::Warning, "blend shape " + std::to_string(c.index)), c.warns);
    }
    EXPECT_FLOAT_EQ(bride->getBlendShapeWeight(0), 50.0f) << "a rejected write touches no other weight";
    EXPECT_FLOAT_EQ(bride->getBlendShapeWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(bride->getBlendShapeWeight(2), 100.0f);
}

TEST_F(RenderBlendShapeTest, WeightsByNameAndNotANumber) {
    bride->setBlendShapeWeight("Slim", 30.0f);
    EXPECT_FLOAT_EQ(bride->getBlendShapeWeight(1), 30.0f);
    EXPECT_FLOAT_EQ(bride->getBlendShapeWeight("Slim"), 30.0f);
    // Not-a-number compares false with both limits, so clamping by comparison cannot be relied on
    // to catch it. It is refused and the 30 stays.
    bride->setBlendShapeWeight(1, std::nanf(""));
    EXPECT_FLOAT_EQ(bride->getBlendShapeWeight(1), 30.0f);
    EXPECT_TRUE(logged(world, LogLevel::Warning, "not a number"));
    bride->setBlendShapeWeight("Tall", 10.0f);
    EXPECT_TRUE(logged(world, LogLevel::Warning, "no blend shape \"Tall\""));
}

TEST_F(RenderBlendShapeTest, WithoutAMeshThereAreNoShapes) {
    // The shapes belong to the mesh, so without one even index 0 is out of range: writing warns
    // and reading gives 0.
    bride->mesh = nullptr;
    EXPECT_EQ(bride->blendShapeCount(), 0);
    bride->setBlendShapeWeight(0, 10.0f);
    EXPECT_EQ(bride->getBlendShapeWeight(0), 0.0f);
    EXPECT_TRUE(logged(world, LogLevel::Warning, "(no mesh)"));
}

// ---- particles ----

class RenderParticleTest : public ::testing::Test {
protected:
    ParticleSystem* makeSystem(bool looping, Object* parent = nullptr) {
        Object* o = world.createObject("Confetti", parent);
        // Under a visible parent the system starts playing as soon as it is added. The duration
        // and lifetime set next still count, because no time passes before the first step.
        auto* ps = o->addComponent<ParticleSystem>();
        ps->looping = looping;
        ps->duration = 1.0f;
        ps->startLifetime = 0.5f;
        return ps;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(0.1f);
    }
    World world;
};

TEST_F(RenderParticleTest, NonLoopingStopsAfterItsDurationOfScaledTime) {
    struct Case {
        float timeScale;
        int framesToEnd;
        int framesToDie;  // after the end, for the 0.5 s lifetime
    };
    // A frame is 0.1 s times the scale. At 0.5 that is 0.05 s, so 20 frames make the 1 s duration
    // and 10 the lifetime. At 2 it is 0.2 s: 5 frames, then 0.5 / 0.2 = 2.5, rounded up to 3.
    for (const Case& c : {Case{1.0f, 10, 5}, Case{0.5f, 20, 10}, Case{2.0f, 5, 3}}) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
        world.time().setTimeScale(c.timeScale);
        ParticleSystem* ps = makeSystem(false);
        EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
        // Stopping one frame short and then stepping once more pins the end to an exact frame.
        frames(c.framesToEnd - 1);
        EXPECT_TRUE(ps->isPlaying());
        EXPECT_LT(ps->time(), 1.0f);
        frames(1);
        EXPECT_FALSE(ps->isPlaying());
        EXPECT_FLOAT_EQ(ps->time(), 1.0f);
        EXPECT_TRUE(ps->isAlive()) << "particles out live on for their lifetime";
        frames(c.framesToDie - 1);
        EXPECT_TRUE(ps->isAlive());
        frames(1);
        EXPECT_FALSE(ps->isAlive());
        // The cases share one world, so the system is removed at once and does not run on into the
        // next case.
        world.destroyImmediate(&ps->object());
    }
}

TEST_F(RenderParticleTest, LoopingKeepsPlayingAndWrapsItsTime) {
    ParticleSystem* ps = makeSystem(true);
    frames(25);
    EXPECT_TRUE(ps->isPlaying());
    // 25 frames of 0.1 s make 2.5 s, which passes the 1 s duration twice and leaves 0.5. The
    // tolerance covers the rounding of the repeated additions.
    EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
}

TEST_F(RenderParticleTest, HidingStopsAndClearsAndShowingReplays) {
    Object* holder = world.createObject("Holder");
    ParticleSystem* replays = makeSystem(true, holder);
    ParticleSystem* waits = makeSystem(true, holder);
    // The system is already playing by now, so turning this off matters only when the holder is
    // shown again.
    waits->playOnAwake = false;
    waits->play();
    frames(3);
    waits->stop();
    ASSERT_TRUE(waits->isAlive()) << "stopped, its particles still out";
    // Hiding the parent reaches both systems. Unlike stop(), it also removes the particles already
    // out and sets the time back to 0.
    holder->setActive(false);
    for (ParticleSystem* ps : {replays, waits}) {
        EXPECT_FALSE(ps->isPlaying());
        EXPECT_FALSE(ps->isAlive());
        EXPECT_EQ(ps->time(), 0.0f);
    }
    // Time that passes while hidden must not count, so the replay begins at 0 and not at 0.2.
    frames(2);
    holder->setActive(true);
    EXPECT_TRUE(replays->isPlaying());
    EXPECT_EQ(replays->time(), 0.0f);
    EXPECT_FALSE(waits->isPlaying()) << "without play-on-awake it stays stopped";
    waits->play();
    EXPECT_TRUE(waits->isPlaying());
}

TEST_F(RenderParticleTest, StopThenClearThenPlayAgain) {
    ParticleSystem* ps = makeSystem(true);
    frames(3);
    // Stopping only ends the playback, and the particles live on until clear() removes them.
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());
    ps->clear();
    EXPECT_FALSE(ps->isAlive());
    ps->play();
    EXPECT_EQ(ps->time(), 0.0f) << "a stopped system plays from the start";
    frames(2);
    ps->play();
    EXPECT_NEAR(ps->time(), 0.2f, 1e-4f) << "play while playing does not restart";
}

TEST_F(RenderParticleTest, AHiddenSystemCannotPlay) {
    Object* holder = world.createObject("Holder");
    // The holder is hidden before the system is made, so the system never has a visible moment in
    // which to start.
    holder->setActive(false);
    ParticleSystem* ps = makeSystem(true, holder);
    EXPECT_FALSE(ps->isPlaying()) << "play on awake waits for the object to show";
    // The refused call is not remembered for later. The start after showing comes from play on
    // awake, which makeSystem leaves at its default.
    ps->play();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(logged(world, LogLevel::Warning, "cannot play"));
    holder->setActive(true);
    EXPECT_TRUE(ps->isPlaying());
}

// ---- off-screen images and the draw list ----

TEST(RenderSystemTest, RenderToImageFillsTheClearColourAndCountsRequests) {
    World world;
    Object* o = world.createObject("Shot");
    auto* cam = o->addComponent<Camera>();
    cam->backgroundColor = {0, 0.5f, 1, 1};
    RenderSystem& rs = world.system<RenderSystem>();
    Image img = rs.renderToImage(*cam, 64, 32);
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.height, 32);
    // Each pixel takes four values, so the buffer holds 64 * 32 * 4 = 8192.
    EXPECT_EQ(img.rgba.size(), 64u * 32u * 4u);
    // The last pixel of the last row shows that the fill reaches the far corner.
    EXPECT_TRUE(near(img.pixel(63, 31), cam->backgroundColor));
    ASSERT_EQ(rs.renderRequestCount(), 1);
    EXPECT_EQ(rs.renderRequests()[0].camera, "Shot");

    // One bad side is enough for refusal: a zero width, a negative height and a width that is too
    // large. Each gives an empty image and an error in the log.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{9000, 10}}) {
        world.log().clear();
        Image bad = rs.renderToImage(*cam, w, h);
        EXPECT_TRUE(bad.empty());
        EXPECT_TRUE(bad.rgba.empty());
        EXPECT_TRUE(logged(world, LogLevel::Error, "renderToImage"));
    }
    EXPECT_EQ(rs.renderRequestCount(), 1) << "refused requests are not counted";
}

class RenderDrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        cube.primitive = PrimitiveKind::Box;
        opaque.name = "Opaque";
        glass.name = "Glass";
        // Only the queue sets glass apart from the opaque material, so the queue alone decides how
        // the two are sorted.
        glass.renderQueue = Material::kQueueTransparent;
        camera = world.createObject("Cam")->addComponent<Camera>();
    }
    MeshRenderer* add(const std::string& name, float z, Material* m) {
        Object* o = world.createObject(name);
        // The camera is left at its starting place, so z serves as the distance from it.
        o->transform().setPosition({0, 0, z});
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = &cube;
        r->setSharedMaterial(m);
        return r;
    }
    std::vector<std::string> order() {
        std::vector<std::string> names;
        for (const DrawItem& d : world.system<RenderSystem>().drawList(*camera))
            names.push_back(d.renderer->object().name);
        return names;
    }
    World world;
    Mesh cube;
    Material opaque;
    Material glass;
    Camera* camera = nullptr;
};

TEST_F(RenderDrawListTest, OpaqueNearToFarThenTransparentFarToNear) {
    // Items are added out of order so that creation order cannot pass by chance. Drawing opaque
    // things near first saves hidden pixels, while blending needs the farthest transparent thing
    // first.
    add("far wall", 10, &opaque);
    add("glass near", 3, &glass);
    add("near wall", 5, &opaque);
    add("glass far", 8, &glass);
    // The items at distance 4 would lead the list if drawn, being nearer than the wall at 5. Each
    // is left out for a different reason.
    add("hidden", 4, &opaque)->object().setActive(false);
    add("disabled", 4, &opaque)->setEnabled(false);
    add("meshless", 4, &opaque)->mesh = nullptr;
    MeshRenderer* culled = add("culled", 4, &opaque);
    culled->object().layer = 5;
    // The mask has every bit set except bit 5, the layer of the culled item.
    camera->cullingMask = ~(1 << 5);
    EXPECT_EQ(order(), (std::vector<std::string>{"near wall", "far wall", "glass far", "glass near"}));
}

TEST_F(RenderDrawListTest, OwnCopiesAreDrawnInsteadOfTheAsset) {
    MeshRenderer* a = add("a", 5, &opaque);
    add("b", 6, &opaque);
    // At distance 5 this one would come before "b" at 6 if the asset's queue were used. The queue
    // of its own copy moves it behind.
    a->material()->renderQueue = Material::kQueueTransparent;
    auto items = world.system<RenderSystem>().drawList(*camera);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].renderer->object().name, "b");
    EXPECT_EQ(items[1].material, a->material());
    EXPECT_NEAR(items[1].distance, 5.0f, 1e-4f);
}

TEST_F(RenderDrawListTest, WorldBoundsTurnAndScaleWithTheObject) {
    cube.size = {1, 2, 3};
    MeshRenderer* r = add("crate", 0, &opaque);
    r->transform().setPosition({5, 1, 0});
    r->transform().setEulerAngles({0, 90, 0});
    r->transform().setLocalScale({2, 1, 1});
    // Scaling first turns 1 by 2 by 3 into 2 by 2 by 3, and the quarter turn then gives 3 by 2 by
    // 2. Turning before scaling would give 6 by 2 by 1.
    Bounds b = r->worldBounds();
    EXPECT_TRUE(near(b.center(), {5, 1, 0}));
    EXPECT_TRUE(near(b.size(), {3, 2, 2})) << "x and z swap under a quarter turn, after the scale";
    r->mesh = nullptr;
    EXPECT_TRUE(near(r->worldBounds().size(), Vec3{}));
}

TEST(RenderSystemTest, RegisteredNamesCreateTheirTypes) {
    TypeRegistry registry;
    // The registry knows these names only after this call.
    registerRenderTypes(registry);
    for (const char* name : {"MeshRenderer", "SkinnedMeshRenderer", "ParticleSystem", "Camera", "VirtualCamera"}) {
        SCOPED_TRACE(name);
        auto c = registry.create(name);
        ASSERT_NE(c, nullptr);
        // The name is looked up again from the object made, so both directions of the registration
        // must agree.
        EXPECT_EQ(registry.nameOf(*c), name);
    }
    for (const char* kind : {"Texture", "Sprite", "Mesh", "Material", "ShaderVariantCollection", "RenderTexture"}) {
        SCOPED_TRACE(kind);
        auto a = registry.createAsset(kind);
        ASSERT_NE(a, nullptr);
        // This compares the characters of the two C strings, where a plain equality check would
        // compare their addresses.
        EXPECT_STREQ(a->kind(), kind);
    }
}
