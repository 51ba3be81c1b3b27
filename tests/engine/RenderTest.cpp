// Rendering data and cameras: per-renderer material copies, keywords and properties, blend shapes,
// particle playback, generated pictures, display settings, projection and the camera brain.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Resolves assets from a table by kind and name; collects errors with their field paths.
class AssetTableContext : public ReflectContext {
public:
    std::map<std::string, AssetObject*> assets;  // "Kind:Name"
    std::vector<std::string> errors;

    void add(AssetObject& a) { assets[std::string(a.kind()) + ":" + a.name] = &a; }
    bool hasError(const std::string& fragment) const {
        for (auto& e : errors)
            if (e.find(fragment) != std::string::npos) return true;
        return false;
    }

    Object* resolveObject(const Json&) override {
        error("no objects in this context");
        return nullptr;
    }
    Component* resolveComponent(const Json&, const std::string&) override {
        error("no components in this context");
        return nullptr;
    }
    Trackable* resolveAsset(const Json& ref, const std::string& kind) override {
        std::string name = ref.is_string() ? ref.get<std::string>() : ref.value("asset", "");
        auto it = assets.find(kind + ":" + name);
        if (it == assets.end()) {
            error("no " + kind + " named \"" + name + "\"");
            return nullptr;
        }
        return it->second;
    }
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    Json encodeAsset(const Trackable* asset, const std::string&) override {
        return static_cast<const AssetObject*>(asset)->name;
    }
    std::string componentTypeName(const std::type_info&) override { return {}; }
    void error(const std::string& reason) override { errors.push_back(fieldPathText() + ": " + reason); }
};

::testing::AssertionResult near(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not near (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

::testing::AssertionResult near(const Color& a, const Color& b, float tolerance = 1.0f / 255.0f) {
    if (std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance &&
        std::fabs(a.a - b.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << "] is not near ["
                                         << b.r << ", " << b.g << ", " << b.b << ", " << b.a << "]";
}

bool logged(World& world, LogLevel level, const std::string& fragment) {
    for (auto& line : world.log().lines())
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

constexpr Color kRed{1, 0, 0, 1};

}  // namespace

// ---- material copies ----

class MaterialCopyTest : public ::testing::Test {
protected:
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
    Color original = shared.color;
    a->material()->color = kRed;
    EXPECT_EQ(a->material()->color, kRed);
    EXPECT_EQ(shared.color, original);
    EXPECT_EQ(b->material()->color, original) << "the other renderer copies the untouched asset";
    EXPECT_EQ(a->sharedMaterial(), &shared);
    EXPECT_EQ(b->sharedMaterial(), &shared);
    EXPECT_NE(a->material(), b->material());
    EXPECT_EQ(a->drawnMaterial(0), a->material()) << "once copied, the copy is what is drawn";
}

TEST_F(MaterialCopyTest, CopyKeepsEverySettingAndIsMadeOnce) {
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
    copy->disableKeyword("_EMISSION");
    copy->setFloat("_Glossiness", 0.9f);
    EXPECT_TRUE(shared.isKeywordEnabled("_EMISSION"));
    EXPECT_FLOAT_EQ(shared.getFloat("_Glossiness"), 0.4f);
}

TEST_F(MaterialCopyTest, MaterialsCopiesEverySlotAndKeepsAnEarlierCopy) {
    a->setSharedMaterials({&shared, &other});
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
    m.enableKeyword("_NORMALMAP");
    m.enableKeyword("");
    EXPECT_EQ(m.keywords(), (std::vector<std::string>{"_EMISSION", "_NORMALMAP"}));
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
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    EXPECT_EQ(m.shader, "Unlit/Texture");
    EXPECT_TRUE(near(m.color, {1, 0, 0, 128.0f / 255.0f}));
    EXPECT_EQ(m.mainTexture.get(), &tex);
    EXPECT_TRUE(m.transparent());
    EXPECT_EQ(m.keywords(), (std::vector<std::string>{"_EMISSION", "_FOG"}));
    EXPECT_EQ(m.getColor("_EmissionColor"), (Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(m.getFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(m.getTexture("_DetailTex"), &tex);

    Json written = writeFields(m, ctx);
    Material again;
    readFields(again, written, ctx);
    EXPECT_TRUE(ctx.errors.empty());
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
        AssetTableContext ctx;
        Material m;
        readFields(m, Json::parse(c.json), ctx);
        EXPECT_TRUE(ctx.hasError(c.error)) << (ctx.errors.empty() ? "no error" : ctx.errors.front());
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
    const Case cases[] = {
        {0, 50.0f, 50.0f, false}, {2, 150.0f, 100.0f, false}, {1, -5.0f, 0.0f, false},
        {3, 10.0f, 0.0f, true},   {-1, 10.0f, 0.0f, true},
    };
    EXPECT_EQ(bride->blendShapeCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " weight " + std::to_string(c.weight));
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
    bride->setBlendShapeWeight(1, std::nanf(""));
    EXPECT_FLOAT_EQ(bride->getBlendShapeWeight(1), 30.0f);
    EXPECT_TRUE(logged(world, LogLevel::Warning, "not a number"));
    bride->setBlendShapeWeight("Tall", 10.0f);
    EXPECT_TRUE(logged(world, LogLevel::Warning, "no blend shape \"Tall\""));
}

TEST_F(RenderBlendShapeTest, WithoutAMeshThereAreNoShapes) {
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
    for (const Case& c : {Case{1.0f, 10, 5}, Case{0.5f, 20, 10}, Case{2.0f, 5, 3}}) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
        world.time().setTimeScale(c.timeScale);
        ParticleSystem* ps = makeSystem(false);
        EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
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
        world.destroyImmediate(&ps->object());
    }
}

TEST_F(RenderParticleTest, LoopingKeepsPlayingAndWrapsItsTime) {
    ParticleSystem* ps = makeSystem(true);
    frames(25);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
}

TEST_F(RenderParticleTest, HidingStopsAndClearsAndShowingReplays) {
    Object* holder = world.createObject("Holder");
    ParticleSystem* replays = makeSystem(true, holder);
    ParticleSystem* waits = makeSystem(true, holder);
    waits->playOnAwake = false;
    waits->play();
    frames(3);
    waits->stop();
    ASSERT_TRUE(waits->isAlive()) << "stopped, its particles still out";
    holder->setActive(false);
    for (ParticleSystem* ps : {replays, waits}) {
        EXPECT_FALSE(ps->isPlaying());
        EXPECT_FALSE(ps->isAlive());
        EXPECT_EQ(ps->time(), 0.0f);
    }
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
    holder->setActive(false);
    ParticleSystem* ps = makeSystem(true, holder);
    EXPECT_FALSE(ps->isPlaying()) << "play on awake waits for the object to show";
    ps->play();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(logged(world, LogLevel::Warning, "cannot play"));
    holder->setActive(true);
    EXPECT_TRUE(ps->isPlaying());
}

// ---- pictures and sprites ----

TEST(RenderTextureTest, GeneratedPictures) {
    Texture solid;
    solid.width = 4;
    solid.height = 2;
    solid.color = {0.2f, 0.4f, 0.6f, 1.0f};
    Image s = solid.generate();
    ASSERT_EQ(s.rgba.size(), 4u * 2u * 4u);
    EXPECT_TRUE(near(s.pixel(3, 1), solid.color));

    Texture gradient;
    gradient.source = TextureSource::VerticalGradient;
    gradient.width = 2;
    gradient.height = 5;
    gradient.color = {1, 1, 1, 1};
    gradient.secondColor = {0, 0, 0, 1};
    Image g = gradient.generate();
    EXPECT_TRUE(near(g.pixel(0, 0), {0, 0, 0, 1})) << "row 0 is the bottom";
    EXPECT_TRUE(near(g.pixel(1, 2), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(near(g.pixel(0, 4), {1, 1, 1, 1}));

    for (const std::string& icon : Texture::iconNames()) {
        SCOPED_TRACE(icon);
        Texture t;
        t.source = TextureSource::Icon;
        t.icon = icon;
        t.width = 32;
        t.height = 32;
        t.color = kRed;
        Image img = t.generate();
        int ink = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) ink += img.pixel(x, y) == kRed ? 1 : 0;
        EXPECT_GT(ink, 32 * 32 / 10) << "the icon shows";
        EXPECT_LT(ink, 32 * 32) << "the icon has a background";
        EXPECT_EQ(img.pixel(0, 31), Color::clear()) << "corners are background";
    }
    Texture angry;
    angry.source = TextureSource::Icon;
    angry.icon = "angry";
    angry.width = angry.height = 64;
    angry.color = kRed;
    Image face = angry.generate();
    EXPECT_EQ(face.pixel(32, 58), kRed) << "the forehead is face";
    EXPECT_EQ(face.pixel(42, 34), Color::clear()) << "an eye is a hole";
    EXPECT_EQ(face.pixel(32, 6), kRed) << "the chin below the mouth is face";
    EXPECT_EQ(face.pixel(32, 20), Color::clear()) << "the frown is a hole";
    Texture circle;
    circle.source = TextureSource::Icon;
    circle.icon = "circle";
    circle.width = 64;
    circle.height = 32;
    circle.color = kRed;
    Image wide = circle.generate();
    EXPECT_EQ(wide.pixel(32, 16), kRed);
    EXPECT_EQ(wide.pixel(8, 16), Color::clear()) << "a wide picture keeps the icon round";
}

TEST(RenderTextureTest, PatternsMarkPartOfTheGroundInTheSecondColour) {
    const Color kGround{1, 1, 1, 1}, kMark{0, 0, 1, 1};
    auto make = [&](const std::string& pattern, int w, int h) {
        Texture t;
        t.source = TextureSource::Pattern;
        t.pattern = pattern;
        t.width = w;
        t.height = h;
        t.color = kGround;
        t.secondColor = kMark;
        return t.generate();
    };
    for (const std::string& pattern : Texture::patternNames()) {
        SCOPED_TRACE(pattern);
        Image img = make(pattern, 64, 64);
        int marked = 0, other = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                Color c = img.pixel(x, y);
                marked += c == kMark ? 1 : 0;
                other += c == kMark || c == kGround ? 0 : 1;
            }
        EXPECT_GT(marked, 64 * 64 / 30) << "the marks show";
        EXPECT_LT(marked, 64 * 64 * 8 / 10) << "the ground shows";
        EXPECT_EQ(other, 0) << "only the two colours";
    }
    Image border = make("border", 64, 256);
    EXPECT_EQ(border.pixel(1, 100), kMark);
    EXPECT_EQ(border.pixel(62, 100), kMark);
    EXPECT_EQ(border.pixel(32, 100), kGround) << "the middle of a carpet stays clear";
    Image tall = make("dots", 16, 64);
    EXPECT_EQ(tall.pixel(2, 2), kMark) << "a dot fills the middle of its 4-pixel cell";
    EXPECT_EQ(tall.pixel(2, 8), kGround) << "cells stay square: a dot stretched down the tall picture would cover this";
}

TEST(RenderTextureTest, BadTexturesAreReportedAndShowMagenta) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"Width": 0})", "size 0x64"},
        {R"({"Height": 5000})", "size 64x5000"},
        {R"({"Source": "Icon", "Icon": "skull"})", "unknown icon \"skull\""},
        {R"({"Source": "File"})", "needs a file path"},
        {R"({"Source": "Pattern", "Pattern": "plaid"})", "unknown pattern \"plaid\""},
        {R"({"Source": "Pattern", "Pattern": "dots", "Repeat": 0})", "Repeat 0 is outside 1..64"},
        {R"({"Source": "Sparkles"})", "unknown value \"Sparkles\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        AssetTableContext ctx;
        Texture t;
        readFields(t, Json::parse(c.json), ctx);
        EXPECT_TRUE(ctx.hasError(c.error)) << (ctx.errors.empty() ? "no error" : ctx.errors.front());
        if (!t.problem().empty()) {
            Image img = t.generate();
            EXPECT_FALSE(img.empty());
            EXPECT_EQ(img.pixel(0, 0), (Color{1, 0, 1, 1}));
        }
    }
}

TEST(RenderTextureTest, SpriteNativeSizeIsItsRect) {
    Texture sheet;
    sheet.name = "Textures/Icons";
    sheet.width = 256;
    sheet.height = 128;
    AssetTableContext ctx;
    ctx.add(sheet);
    Sprite heart;
    readFields(heart, Json::parse(R"({"Texture": "Textures/Icons", "Rect": {"x": 64, "y": 0, "width": 64, "height": 32},
                               "PixelsPerUnit": 32})"),
               ctx);
    EXPECT_TRUE(ctx.errors.empty());
    EXPECT_EQ(heart.nativeSize(), (Vec2{64, 32}));
    EXPECT_EQ(heart.worldSize(), (Vec2{2, 1}));
    EXPECT_TRUE(heart.problem().empty());

    Sprite whole;
    whole.texture = &sheet;
    EXPECT_EQ(whole.nativeSize(), (Vec2{256, 128})) << "an empty rect is the whole texture";

    heart.rect.x = 200;
    EXPECT_NE(heart.problem().find("outside"), std::string::npos);
    readFields(heart, Json::parse(R"({"PixelsPerUnit": 0})"), ctx);
    EXPECT_TRUE(ctx.hasError("PixelsPerUnit: must be above 0"));
    EXPECT_EQ(heart.pixelsPerUnit, 32.0f);
}

TEST(RenderTextureTest, MeshBoundsFollowThePrimitive) {
    struct Case {
        PrimitiveKind kind;
        Vec3 size;
        Vec3 bounds;
    };
    const Case cases[] = {
        {PrimitiveKind::Box, {1, 2, 3}, {1, 2, 3}},     {PrimitiveKind::Sphere, {2, 9, 9}, {2, 2, 2}},
        {PrimitiveKind::Capsule, {1, 2, 7}, {1, 2, 1}}, {PrimitiveKind::Plane, {4, 9, 6}, {4, 0, 6}},
        {PrimitiveKind::Quad, {4, 3, 9}, {4, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.kind));
        Mesh m;
        m.primitive = c.kind;
        m.size = c.size;
        EXPECT_EQ(m.localBounds().size(), c.bounds);
        EXPECT_EQ(m.localBounds().center(), Vec3{});
    }
    Mesh custom;
    custom.primitive = PrimitiveKind::Custom;
    EXPECT_NE(custom.problem().find("needs a file"), std::string::npos);
    custom.file = "a.obj";
    custom.blendShapes = {"Fat", "Fat"};
    EXPECT_NE(custom.problem().find("appears twice"), std::string::npos);
}

// ---- settings ----

TEST(RenderSettingsTest, EachWorldStartsWithAPortraitPhone) {
    World world;
    World other;
    RenderSystem& rs = world.system<RenderSystem>();
    EXPECT_EQ(rs.screen().width(), 1080);
    EXPECT_EQ(rs.screen().height(), 1920);
    EXPECT_EQ(rs.screen().safeArea(), (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(rs.screen().currentResolution().width, 1080);
    EXPECT_EQ(rs.quality().targetFrameRate, -1);
    EXPECT_EQ(rs.qualityLevel(), 2);
    EXPECT_EQ(rs.quality().levelName(), "High");
    rs.setQualityLevel(0);
    rs.renderSettings().fog = true;
    EXPECT_EQ(other.system<RenderSystem>().qualityLevel(), 2);
    EXPECT_FALSE(other.system<RenderSystem>().renderSettings().fog);
}

TEST(RenderSettingsTest, RefusedSettingsKeepTheirValue) {
    World world;
    RenderSystem& rs = world.system<RenderSystem>();
    EXPECT_FALSE(rs.setQualityLevel(3));
    EXPECT_FALSE(rs.setQualityLevel(-1));
    EXPECT_EQ(rs.qualityLevel(), 2);
    EXPECT_TRUE(logged(world, LogLevel::Warning, "quality level 3"));
    EXPECT_FALSE(rs.setTargetFrameRate(0));
    EXPECT_TRUE(rs.setTargetFrameRate(60));
    EXPECT_EQ(rs.quality().targetFrameRate, 60);

    Screen& screen = rs.screen();
    EXPECT_FALSE(screen.setResolution(0, 100));
    EXPECT_FALSE(screen.setResolution(100, 20000));
    EXPECT_FALSE(screen.setSafeArea({0, 100, 1080, 1900}));
    EXPECT_FALSE(screen.setSleepTimeout(0));
    EXPECT_EQ(screen.width(), 1080);
    EXPECT_EQ(screen.safeArea(), (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(screen.sleepTimeout(), Screen::kSystemSetting);
}

TEST(RenderSettingsTest, ResolutionScalesTheSafeAreaAndLeavesTheDisplay) {
    World world;
    Screen& screen = world.system<RenderSystem>().screen();
    ASSERT_TRUE(screen.setSafeArea({0, 100, 1080, 1720}));  // a notch on top, a bar below
    ASSERT_TRUE(screen.setResolution(540, 960));
    EXPECT_EQ(screen.size(), (Vec2{540, 960}));
    EXPECT_EQ(screen.safeArea(), (Rect{0, 50, 540, 860}));
    EXPECT_EQ(screen.currentResolution().width, 1080);
    EXPECT_EQ(screen.currentResolution().height, 1920);
    screen.setKeepAwake(true);
    EXPECT_EQ(screen.sleepTimeout(), Screen::kNeverSleep);
    ASSERT_TRUE(screen.setDisplay({1440, 3120, 120}, 560));
    EXPECT_EQ(screen.safeArea(), (Rect{0, 0, 1440, 3120}));
    EXPECT_EQ(screen.dpi(), 560.0f);
}

TEST(RenderSettingsTest, SettingsReadFromContentWithChecks) {
    AssetTableContext ctx;
    QualitySettings q;
    readFields(q, Json::parse(R"({"Names": ["Low", "High"], "Level": 1, "TargetFrameRate": 60, "AntiAliasing": 3,
                               "LodBias": 0})"),
               ctx);
    EXPECT_EQ(q.levelName(), "High");
    EXPECT_EQ(q.targetFrameRate, 60);
    EXPECT_EQ(ctx.errors.size(), 2u);
    EXPECT_TRUE(ctx.hasError("AntiAliasing: must be 0, 2, 4 or 8, got 3"));
    EXPECT_TRUE(ctx.hasError("LodBias: must be above 0"));
    EXPECT_EQ(q.antiAliasing, 0);

    ctx.errors.clear();
    readFields(q, Json::parse(R"({"Level": 2})"), ctx);
    EXPECT_TRUE(ctx.hasError("Level: must index one of Names"));
    EXPECT_EQ(q.level, 1);

    ctx.errors.clear();
    RenderSettings rs;
    readFields(rs, Json::parse(R"({"Fog": true, "FogStartDistance": 20, "FogEndDistance": 10,
                               "Sun": {"Direction": [0, -2, 0], "Intensity": 1.5},
                               "Fill": {"Direction": [0, 0, -3], "Intensity": -1}})"),
               ctx);
    EXPECT_TRUE(rs.fog);
    EXPECT_TRUE(ctx.hasError("FogEndDistance: must be beyond FogStartDistance"));
    EXPECT_EQ(rs.sun.direction, (Vec3{0, -1, 0}));
    EXPECT_EQ(rs.sun.intensity, 1.5f);
    EXPECT_EQ(rs.fill.direction, (Vec3{0, 0, -1}));
    EXPECT_TRUE(ctx.hasError("Intensity: must not be negative"));
    EXPECT_EQ(rs.fill.intensity, 0.55f) << "a bad fill keeps the default light";
}

TEST(RenderSettingsTest, AnEnvironmentPutsItsSkyFogAndLightInPlaceWhenEnabled) {
    World world;
    AssetTableContext ctx;
    Object* o = world.createObject("Environment");
    o->setActive(false);
    auto* env = o->addComponent<Environment>();
    readFields(*env, Json::parse(R"({"Settings": {"Sky": true, "SkyTop": "#8FB8EE", "SkyHorizon": [1, 0.9, 0.9],
                                   "Fog": true, "FogStartDistance": 40, "FogEndDistance": 200}})"),
               ctx);
    EXPECT_TRUE(ctx.errors.empty());
    auto& settings = world.system<RenderSystem>().renderSettings();
    EXPECT_FALSE(settings.sky) << "nothing changes while it is hidden";
    o->setActive(true);
    EXPECT_TRUE(settings.sky);
    EXPECT_TRUE(settings.fog);
    EXPECT_EQ(settings.fogEndDistance, 200.0f);
    EXPECT_EQ(settings.skyHorizon, (Color{1, 0.9f, 0.9f, 1}));
    o->setActive(false);
    EXPECT_TRUE(settings.sky) << "disabling leaves the settings as they are";
}

// ---- camera projection ----

class CameraProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Object* o = world.createObject("Main Camera");
        o->setTag("MainCamera");
        camera = o->addComponent<Camera>();
    }
    World world;
    Camera* camera = nullptr;
    const Vec2 screen{1080, 1920};
};

TEST_F(CameraProjectionTest, KnownPointsOnAStraightCamera) {
    float halfHeight = std::tan(30.0f * kDeg2Rad) * 10.0f;
    float halfWidth = halfHeight * 1080.0f / 1920.0f;
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, 0, 10}, screen), {540, 960, 10}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, halfHeight, 10}, screen), {540, 1920, 10}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({-halfWidth, -halfHeight, 10}, screen), {0, 0, 10}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({halfWidth, 0, 10}, screen), {1080, 960, 10}));
    camera->orthographic = true;
    camera->orthographicSize = 5;
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, 5, 3}, screen), {540, 1920, 3}));
    EXPECT_TRUE(near(camera->worldToScreenPoint({5 * 0.5625f, -5, 30}, screen), {1080, 0, 30}));
}

TEST_F(CameraProjectionTest, ScreenAndWorldRoundTrip) {
    camera->transform().setPosition({1, 6, -8});
    camera->transform().setEulerAngles({25, -15, 5});
    const Vec3 points[] = {{0, 0, 0}, {3, 1, 20}, {-2, 5, 4}, {10, -3, 60}};
    for (bool ortho : {false, true}) {
        camera->orthographic = ortho;
        for (const Vec3& p : points) {
            SCOPED_TRACE(std::string(ortho ? "orthographic " : "perspective ") + std::to_string(p.x) + "," +
                         std::to_string(p.y) + "," + std::to_string(p.z));
            Vec3 s = camera->worldToScreenPoint(p, screen);
            EXPECT_GT(s.z, 0) << "in front of the camera";
            EXPECT_TRUE(near(camera->screenToWorldPoint(s, screen), p, 2e-3f));
        }
    }
    Vec3 centre = camera->screenToWorldPoint({540, 960, 7}, screen);
    EXPECT_TRUE(near(centre, camera->transform().position() + camera->transform().forward() * 7));
}

TEST_F(CameraProjectionTest, DefaultSizeIsTheScreenOrTheTarget) {
    world.system<RenderSystem>().screen().setResolution(1000, 500);
    EXPECT_TRUE(near(camera->worldToScreenPoint({0, 0, 10}), {500, 250, 10}));
    RenderTexture target;
    target.width = 200;
    target.height = 100;
    camera->targetTexture = &target;
    EXPECT_EQ(camera->pixelSize(), (Vec2{200, 100}));
    EXPECT_TRUE(near(camera->worldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10}));
    Vec3 bad = camera->worldToScreenPoint({0, 0, 10}, {0, 0});
    EXPECT_EQ(bad, Vec3{});
    EXPECT_TRUE(logged(world, LogLevel::Warning, "screen size"));
    Vec3 inPlane = camera->worldToScreenPoint({1, 1, 0}, screen);
    EXPECT_TRUE(std::isfinite(inPlane.x) && std::isfinite(inPlane.y));
}

TEST_F(CameraProjectionTest, MainIsTheFirstEnabledTaggedCamera) {
    Object* decoy = world.createObject("Decoy");
    decoy->addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), camera);
    camera->setEnabled(false);
    EXPECT_EQ(Camera::main(world), nullptr) << "an untagged camera is never main";
    Object* second = world.createObject("Second");
    second->setTag("MainCamera");
    Camera* backup = second->addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), backup);
    camera->setEnabled(true);
    EXPECT_EQ(Camera::main(world), camera);
    camera->object().setActive(false);
    EXPECT_EQ(Camera::main(world), backup);
}

TEST(CameraLookTest, LookRotationTurnsForwardOntoTheDirection) {
    const Vec3 directions[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {3, -2, 5}, {0, 1, 0}, {0, -4, 0}, {-1, 1, -1}};
    for (const Vec3& d : directions) {
        SCOPED_TRACE(std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.z));
        Quat q = lookRotation(d);
        EXPECT_TRUE(near(q * Vec3::forward(), d.normalized()));
        EXPECT_NEAR(dot(q * Vec3::right(), Vec3::up()), 0.0f, 1e-4f) << "no roll";
        if (std::fabs(d.normalized().y) < 0.99f) {
            EXPECT_GT(dot(q * Vec3::up(), Vec3::up()), 0.0f) << "upright";
        } else {
            Vec3 top = d.y > 0 ? -Vec3::forward() : Vec3::forward();
            EXPECT_TRUE(near(q * Vec3::up(), top)) << "a pitch from level, not a roll";
        }
    }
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
    EXPECT_EQ(img.rgba.size(), 64u * 32u * 4u);
    EXPECT_TRUE(near(img.pixel(63, 31), cam->backgroundColor));
    ASSERT_EQ(rs.renderRequestCount(), 1);
    EXPECT_EQ(rs.renderRequests()[0].camera, "Shot");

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
        glass.renderQueue = Material::kQueueTransparent;
        camera = world.createObject("Cam")->addComponent<Camera>();
    }
    MeshRenderer* add(const std::string& name, float z, Material* m) {
        Object* o = world.createObject(name);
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
    add("far wall", 10, &opaque);
    add("glass near", 3, &glass);
    add("near wall", 5, &opaque);
    add("glass far", 8, &glass);
    add("hidden", 4, &opaque)->object().setActive(false);
    add("disabled", 4, &opaque)->setEnabled(false);
    add("meshless", 4, &opaque)->mesh = nullptr;
    MeshRenderer* culled = add("culled", 4, &opaque);
    culled->object().layer = 5;
    camera->cullingMask = ~(1 << 5);
    EXPECT_EQ(order(), (std::vector<std::string>{"near wall", "far wall", "glass far", "glass near"}));
}

TEST_F(RenderDrawListTest, OwnCopiesAreDrawnInsteadOfTheAsset) {
    MeshRenderer* a = add("a", 5, &opaque);
    add("b", 6, &opaque);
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
    Bounds b = r->worldBounds();
    EXPECT_TRUE(near(b.center(), {5, 1, 0}));
    EXPECT_TRUE(near(b.size(), {3, 2, 2})) << "x and z swap under a quarter turn, after the scale";
    r->mesh = nullptr;
    EXPECT_TRUE(near(r->worldBounds().size(), Vec3{}));
}

TEST(RenderSystemTest, RegisteredNamesCreateTheirTypes) {
    TypeRegistry registry;
    registerRenderTypes(registry);
    for (const char* name : {"MeshRenderer", "SkinnedMeshRenderer", "ParticleSystem", "Camera", "VirtualCamera"}) {
        SCOPED_TRACE(name);
        auto c = registry.create(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(registry.nameOf(*c), name);
    }
    for (const char* kind : {"Texture", "Sprite", "Mesh", "Material", "ShaderVariantCollection", "RenderTexture"}) {
        SCOPED_TRACE(kind);
        auto a = registry.createAsset(kind);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->kind(), kind);
    }
}

// ---- virtual cameras ----

class CameraBrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Object* cam = world.createObject("Main Camera");
        cam->setTag("MainCamera");
        camera = cam->addComponent<Camera>();
        bride = &world.createObject("Bride")->transform();
        runner = addVirtual("Runner Cam", 10);
        runner->follow = bride;
        runner->lookAt = bride;
        runner->followOffset = {0, 3, -6};
        runner->lens.fieldOfView = 50;
        ending = addVirtual("Ending Cam", 5);
        ending->transform().setPosition({4, 2, 30});
        ending->transform().setEulerAngles({0, 180, 0});
    }
    VirtualCamera* addVirtual(const std::string& name, int priority) {
        auto* v = world.createObject(name)->addComponent<VirtualCamera>();
        v->priority = priority;
        return v;
    }
    Vec3 cameraPosition() const { return camera->transform().position(); }
    World world;
    Camera* camera = nullptr;
    Transform* bride = nullptr;
    VirtualCamera* runner = nullptr;
    VirtualCamera* ending = nullptr;
};

TEST_F(CameraBrainTest, PlacesTheMainCameraBehindTheTargetLookingAtIt) {
    bride->setPosition({1, 0, 20});
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), {1, 3, 14}));
    EXPECT_TRUE(near(camera->transform().forward(), Vec3{0, -3, 6}.normalized()));
    EXPECT_EQ(camera->fieldOfView, 50.0f);
    EXPECT_EQ(world.system<CameraBrain>().lastLive(), runner);
}

TEST_F(CameraBrainTest, OffsetShiftsAlongTheCameraWithoutTurningIt) {
    world.step(0.02f);
    Vec3 unshifted = cameraPosition();
    Vec3 forward = camera->transform().forward();
    Vec3 up = camera->transform().up();
    runner->offset = {0, 1, 0};
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), unshifted)) << "the offset does nothing until enabled";
    runner->offsetEnabled = true;
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), unshifted + up));
    EXPECT_TRUE(near(camera->transform().forward(), forward));
}

TEST_F(CameraBrainTest, PlacementSeesMovesMadeInLateUpdate) {
    struct LateMover : Component {
        void lateUpdate() override { transform().translate({0, 0, 1}); }
    };
    bride->object().addComponent<LateMover>();
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), bride->position() + runner->followOffset));
}

TEST_F(CameraBrainTest, HighestPriorityLivesAndTiesGoToTheLatestEnabled) {
    CameraBrain& brain = world.system<CameraBrain>();
    struct Step {
        const char* what;
        std::function<void()> change;
        VirtualCamera* expected;
    };
    const std::vector<Step> steps = {
        {"start", [] {}, runner},
        {"ending outranks", [&] { ending->priority = 20; }, ending},
        {"tie: ending was enabled later", [&] { ending->priority = 10; }, ending},
        {"re-enabling runner makes it the latest",
         [&] {
             runner->setEnabled(false);
             runner->setEnabled(true);
         },
         runner},
        {"runner hidden", [&] { runner->object().setActive(false); }, ending},
        {"none left", [&] { ending->setEnabled(false); }, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        world.step(0.02f);
        EXPECT_EQ(brain.liveCamera(), s.expected);
    }
    EXPECT_EQ(brain.cutCount(), 3);
}

TEST_F(CameraBrainTest, WithoutTargetsTheVirtualCameraIsThePose) {
    ending->priority = 20;
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), {4, 2, 30}));
    EXPECT_TRUE(near(camera->transform().forward(), {0, 0, -1}));
    runner->priority = 30;
    world.destroy(&bride->object());
    world.step(0.02f);
    world.step(0.02f);
    EXPECT_TRUE(near(cameraPosition(), runner->transform().position())) << "a destroyed target is no target";
}

TEST_F(CameraBrainTest, DampingLagsBehindButSwitchesCut) {
    runner->damping = 1.0f;
    world.step(0.1f);
    bride->setPosition({0, 0, 10});
    world.step(0.1f);
    float z = cameraPosition().z;
    EXPECT_GT(z, -6.0f);
    EXPECT_LT(z, 4.0f) << "a damped camera does not jump to its target";
    for (int i = 0; i < 9; ++i) world.step(0.1f);
    EXPECT_NEAR(cameraPosition().z, 4.0f, 0.15f) << "about 99% of the way after the damping time";
    ending->priority = 20;
    world.step(0.1f);
    EXPECT_TRUE(near(cameraPosition(), {4, 2, 30})) << "a switch of camera is a cut";
    world.time().setTimeScale(0);
    ending->priority = 0;
    world.step(0.1f);
    EXPECT_TRUE(near(cameraPosition(), {0, 3, 4})) << "a cut back is instant even when paused";
}
