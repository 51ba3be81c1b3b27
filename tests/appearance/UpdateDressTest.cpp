// The outfit applier on a bride built in code: deferred dress switches with their feedback and
// smells, index clamping per category, the fat morph over the blend shapes, the outfit restored at
// level start, the reward's random dress, the themed outfits, failures and the redress mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appearance/UpdateDress.h"
#include "appearance/UpdateReDress.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Render.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

struct Services {
    bool particles = true;
    bool sound = true;
};

struct Played {
    std::string clip;
    float scale;
    bool operator==(const Played&) const = default;
};

// Records what the bride's applier forwards, with the bride's remembered dress at that moment.
class RecordingReDress : public UpdateReDress {
public:
    std::vector<std::string> calls;
    static std::string name(Material* m) { return m ? m->name : "none"; }
    static std::string num(float v) { return std::to_string(static_cast<int>(v)); }
    void Update_Dress(int i, Material* m, float s) override {
        calls.push_back("Dress " + std::to_string(i) + " " + name(m) + " " + num(s) + " seen " +
                        std::to_string(UpdateDress::dressIndex));
    }
    void Update_ChineseDress(int i, Material*, float s) override {
        calls.push_back("ChineseDress " + std::to_string(i) + " " + num(s));
    }
    void Update_IndianDress(Material* m, float s) override { calls.push_back("IndianDress " + name(m) + " " + num(s)); }
    void Update_Hairs(int i, float s, Material* m) override {
        calls.push_back("Hairs " + std::to_string(i) + " " + num(s) + " " + name(m));
    }
    void Update_Shoes(int i, float s, Material* m, bool p) override {
        calls.push_back("Shoes " + std::to_string(i) + " " + num(s) + " " + name(m) + (p ? " particles" : " none"));
    }
    void Update_bouquet(int i, float s) override { calls.push_back("bouquet " + std::to_string(i) + " " + num(s)); }
    void Update_ChineseCrown(int i, float s) override {
        calls.push_back("ChineseCrown " + std::to_string(i) + " " + num(s));
    }
    void Update_BodyColor(int i, Material* m) override {
        calls.push_back("BodyColor " + std::to_string(i) + " " + name(m));
    }
    void ChineseUpdate() override { calls.push_back("ChineseUpdate"); }
    void IndianUpdate() override { calls.push_back("IndianUpdate"); }
};

class UpdateDressTest : public SessionTest {
protected:
    GameManager* gm = nullptr;
    PlayerMovement* runner = nullptr;
    UpdateDress* dress = nullptr;
    Object* bride = nullptr;
    Object* particlesObject = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    MeshRenderer* arm = nullptr;    // hers: drawn in the first skin, with a glove
    MeshRenderer* guest = nullptr;  // someone else's, in the same skin
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Prefab>> prefabs;
    std::unique_ptr<Mesh> bodyMesh = std::make_unique<Mesh>();
    std::unique_ptr<AudioClip> good = std::make_unique<AudioClip>(), bad = std::make_unique<AudioClip>();

    // Process state carried over from an earlier scene, set just before the level is built.
    std::function<void()> carriedOver;

    void SetUp() override { begin(); }
    void TearDown() override { end(); }

    // A level start that restores a saved outfit keeps its records for the test to read.
    void begin(Services services = {}, const std::map<std::string, int>& saved = {}, const char* theme = "") {
        startSession(7);
        Splash::ThemeName = theme;
        for (auto& [key, value] : saved) GameData::Store().setInt(key, value);
        if (carriedOver) carriedOver();
        build(services);
        steps(1);
        if (saved.empty()) clearRecords();
    }
    void end() {
        endSession();
        materials.clear();
        textures.clear();
        prefabs.clear();
    }
    void restart(Services services = {}, const std::map<std::string, int>& saved = {}, const char* theme = "") {
        end();
        begin(services, saved, theme);
    }

    // Each material carries its own texture, so a copied main texture tells where it came from.
    Material* material(const std::string& name) {
        textures.push_back(std::make_unique<Texture>());
        textures.back()->name = name + "/tex";
        materials.push_back(std::make_unique<Material>());
        materials.back()->name = name;
        materials.back()->mainTexture = textures.back().get();
        return materials.back().get();
    }

    Prefab* effect(const std::string& name) {
        auto p = std::make_unique<Prefab>();
        p->name = "Test/" + name;
        p->file = "code";
        p->tree = std::make_shared<const Json>(
            Json{{"objects",
                  Json::array({Json{{"name", name}, {"components", Json::array({{{"$type", "ParticleSystem"}}})}}})}});
        p->world = world;
        prefabs.push_back(std::move(p));
        return prefabs.back().get();
    }

    // One shown piece per category (entry 0), every other piece hidden.
    Object* piece(const std::string& name, int i, Object* parent) {
        Object* o = world->createObject(name + std::to_string(i), parent);
        o->transform().setLocalPosition({0.1f * static_cast<float>(i), 1, 0.2f});
        o->transform().setLocalEulerAngles({0, 30, 0});
        o->addComponent<MeshRenderer>()->setSharedMaterial(material(name + std::to_string(i) + "/base"));
        o->setActive(i == 0);
        return o;
    }
    std::vector<UpdateDress::MakeOver> pieces(const std::string& name, int n, int looks) {
        std::vector<UpdateDress::MakeOver> out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            auto& e = out[static_cast<size_t>(i)];
            e.Object = piece(name, i, bride);
            for (int k = 0; k < looks; ++k)
                e.cleanMat.emplace_back(material(name + std::to_string(i) + "/clean" + std::to_string(k)));
            e.badMat.emplace_back(material(name + std::to_string(i) + "/bad"));
        }
        return out;
    }

    void build(Services services) {
        world->beginConstruction();
        gm = world->createObject("GameManager")->addComponent<GameManager>();
        bride = world->createObject("Runner");
        bride->setTag("Player");
        bride->transform().setPosition({0.5f, 0, 4});
        runner = bride->addComponent<PlayerMovement>();
        dress = bride->addComponent<UpdateDress>();
        gm->Player = runner;
        dress->Dress = pieces("Dress", 9, 3);
        dress->Hairs = pieces("Hair", 3, 2);
        dress->Bouquet = pieces("Bouquet", 3, 1);
        dress->BodyColor = pieces("Body", 2, 1);
        dress->BodyColor[0].cleanMat = {material("Skin0"), material("Skin1"), material("Skin2")};
        dress->ChineseDress = pieces("ChineseDress", 2, 1);
        dress->Chinese_Crown = pieces("Crown", 2, 1);
        for (int i = 0; i < 3; ++i) {
            UpdateDress::MakeOver2 pair;
            for (const char* side : {"L", "R"})
                pair.Object.emplace_back(piece(std::string("Shoe") + side, i, bride)->getComponent<Renderer>());
            pair.cleanMat = {material("Shoe" + std::to_string(i) + "/clean0"),
                             material("Shoe" + std::to_string(i) + "/clean1")};
            dress->shoes.push_back(pair);
        }
        dress->chineseHair = world->createObject("ChineseHair", bride);
        dress->chineseHair->setActive(false);
        bodyMesh->blendShapes = {"Fat"};
        body = world->createObject("Body", bride)->addComponent<SkinnedMeshRenderer>();
        body->mesh = bodyMesh.get();
        dress->BlendShapedObjs.emplace_back(body);
        arm = world->createObject("Arm", bride)->addComponent<MeshRenderer>();
        arm->setSharedMaterials({dress->BodyColor[0].cleanMat[0].get(), material("Glove")});
        guest = world->createObject("Guest")->addComponent<MeshRenderer>();
        guest->setSharedMaterial(dress->BodyColor[0].cleanMat[0].get());
        if (services.particles) {
            particlesObject = world->createObject("Particles");
            auto* particles = particlesObject->addComponent<ParticleManager>();
            for (ParticleType t : {ParticleType::ChangeCloth, ParticleType::ChangeHair, ParticleType::ChangeShoes,
                                   ParticleType::SmellClouds, ParticleType::SmellCloudsTrail, ParticleType::PickFit,
                                   ParticleType::PickFat})
                particles->particleData.push_back({t, effect(enumName(t))});
        }
        if (services.sound) {
            Object* o = world->createObject("Sound");
            auto* sound = o->addComponent<SoundManager>();
            auto* source = o->addComponent<AudioSource>();
            source->playOnAwake = false;
            sound->OneShotSound = source;
            good->name = "Sounds/Good";
            bad->name = "Sounds/Bad";
            sound->soundData.push_back({SoundType::PickGoodObj, {good.get()}});
            sound->soundData.push_back({SoundType::PickBadObj, {bad.get()}});
        }
        world->endConstruction();
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) world->step(kFrame);
    }
    void clearRecords() {
        world->system<Platform>().events().take();
        world->system<AudioSystem>().recording()->clear();
    }
    size_t events(const std::string& kind, const std::string& fragment = "") {
        size_t n = 0;
        for (auto& e : world->system<Platform>().events().events())
            if (e.kind == kind && e.fields.dump().find(fragment) != std::string::npos) ++n;
        return n;
    }
    std::vector<Played> played() {
        std::vector<Played> out;
        for (auto& r : world->system<AudioSystem>().recording()->records())
            if (r.kind == AudioRecord::Kind::Play && r.event.oneShot)
                out.push_back({r.event.clipName, r.event.volumeScale});
        return out;
    }
    bool logged(LogLevel level, const std::string& text, bool whole = false) {
        for (auto& line : world->log().lines())
            if (line.level == level && (whole ? line.text == text : line.text.find(text) != std::string::npos))
                return true;
        return false;
    }

    static std::vector<int> shown(const std::vector<UpdateDress::MakeOver>& list) {
        std::vector<int> out;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].Object->activeSelf()) out.push_back(static_cast<int>(i));
        return out;
    }
    std::vector<int> shownPairs() {
        std::vector<int> out;
        for (size_t i = 0; i < dress->shoes.size(); ++i) {
            auto& parts = dress->shoes[i].Object;
            bool left = parts[0]->object().activeSelf(), right = parts[1]->object().activeSelf();
            EXPECT_EQ(left, right) << "a pair is shown whole";
            if (left) out.push_back(static_cast<int>(i));
        }
        return out;
    }
    static std::vector<Object*> smells(Object* piece, const std::string& name) {
        std::vector<Object*> out;
        for (auto& c : piece->children())
            if (c->name == name) out.push_back(c.get());
        return out;
    }
    static Texture* drawnTexture(Object* piece) {
        return piece->getComponent<Renderer>()->drawnMaterial(0)->mainTexture.get();
    }
    Object* dressPiece(int i) { return dress->Dress[static_cast<size_t>(i)].Object.get(); }
    Material* dressLook(int i, int k) {
        return dress->Dress[static_cast<size_t>(i)].cleanMat[static_cast<size_t>(k)].get();
    }
};

TEST_F(UpdateDressTest, BadDressSwitchesAfterItsDelayWithSmellAndFeedback) {
    Material* look = dress->Dress[4].badMat[0].get();
    dress->Update_Dress(4, look, -2);
    EXPECT_EQ(UpdateDress::dressIndex, 4) << "remembered before she wears it";
    EXPECT_EQ(UpdateDress::dressMat.get(), look);
    EXPECT_EQ(events("vibrate", R"("ms":40)"), 1u);
    EXPECT_EQ(events("particle", "ChangeCloth"), 1u);
    EXPECT_EQ(played(), (std::vector<Played>{{"Sounds/Bad", 1.0f}}));

    steps(8);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{0}) << "not before 0.15 s";
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{4});
    EXPECT_EQ(drawnTexture(dressPiece(4)), look->mainTexture.get()) << "only the texture is taken";
    EXPECT_EQ(dressPiece(4)->getComponent<Renderer>()->drawnMaterial(0)->shader, "Standard");
    EXPECT_EQ(dressPiece(4)->getComponent<Renderer>()->sharedMaterial()->name, "Dress4/base") << "the asset stays";
    auto smell = smells(dressPiece(4), "SmellClouds");
    ASSERT_EQ(smell.size(), 1u);
    EXPECT_EQ(smell[0]->transform().localScale(), Vec3::one());
    EXPECT_NEAR(distance(smell[0]->transform().position(), dressPiece(4)->transform().position()), 0.0f, 1e-4f);
    EXPECT_EQ(gm->stinksObj.size(), 1u);
}

TEST_F(UpdateDressTest, ASecondPickOnASmellyPieceTogglesTheSmell) {
    struct Step {
        float score;
        size_t smellsAfter;
    };
    const Step steps_[] = {{-1, 1}, {-1, 0}, {-1, 1}, {2, 0}, {2, 0}};
    for (const Step& s : steps_) {
        dress->Update_Dress(3, dressLook(3, 0), s.score);
        steps(10);
        EXPECT_EQ(smells(dressPiece(3), "SmellClouds").size(), s.smellsAfter) << "score " << s.score;
    }
}

TEST_F(UpdateDressTest, DressWithoutScoreSwitchesNextFrameQuietlyButVibrates) {
    dress->Update_Dress(2, dressLook(2, 1), 0);
    EXPECT_EQ(events("vibrate", R"("ms":40)"), 1u);
    EXPECT_EQ(events("particle"), 0u);
    EXPECT_TRUE(played().empty());
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{2});
    EXPECT_EQ(drawnTexture(dressPiece(2)), dressLook(2, 1)->mainTexture.get());
}

TEST_F(UpdateDressTest, QuickPicksEachWaitTheirOwnDelay) {
    dress->Update_Dress(3, dressLook(3, 0), -1);
    steps(1);
    dress->Update_Dress(5, dressLook(5, 0), 0);
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{5});
    EXPECT_EQ(UpdateDress::dressIndex, 5);
    steps(8);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{3}) << "the slower switch runs last and decides";
    EXPECT_EQ(UpdateDress::dressIndex, 5) << "memory follows the order of the calls";
}

TEST_F(UpdateDressTest, IndexIsClampedPerCategory) {
    using D = UpdateDress;
    struct Case {
        const char* name;
        std::function<void()> call;
        std::function<std::vector<int>()> shown;
        std::vector<int> expectShown;
        std::function<int()> remembered;
        int expectRemembered;
    };
    auto dresses = [&] { return shown(dress->Dress); };
    auto hairs = [&] { return shown(dress->Hairs); };
    auto bouquets = [&] { return shown(dress->Bouquet); };
    auto crowns = [&] { return shown(dress->Chinese_Crown); };
    auto pairs = [&] { return shownPairs(); };
    const Case cases[] = {
        {"dress past the end",
         [&] { dress->Update_Dress(99, nullptr, 1); },
         dresses,
         {8},
         [] { return D::dressIndex; },
         99},
        {"dress below 0", [&] { dress->Update_Dress(-3, nullptr, 1); }, dresses, {0}, [] { return D::dressIndex; }, -3},
        {"chinese dress past the end",
         [&] { dress->Update_ChineseDress(99, nullptr, 1); },
         [&] { return shown(dress->ChineseDress); },
         {1},
         [] { return D::dressIndex; },
         42},
        {"indian dress", [&] { dress->Update_IndianDress(nullptr, 1); }, dresses, {7}, [] { return D::dressIndex; }, 7},
        {"hair past the end", [&] { dress->Update_Hairs(99, 1); }, hairs, {2}, [] { return D::hairsIndex; }, 2},
        {"hair below 0", [&] { dress->Update_Hairs(-1, 1); }, hairs, {0}, [] { return D::hairsIndex; }, 0},
        {"barefoot", [&] { dress->Update_Shoes(0, 1); }, pairs, {}, [] { return D::shoesIndex; }, 0},
        {"shoes count from 1", [&] { dress->Update_Shoes(2, 1); }, pairs, {1}, [] { return D::shoesIndex; }, 2},
        {"shoes past the end", [&] { dress->Update_Shoes(99, 1); }, pairs, {2}, [] { return D::shoesIndex; }, 3},
        {"bouquet 0 shows the first",
         [&] { dress->Update_bouquet(0, 1); },
         bouquets,
         {0},
         [] { return D::bouquetIndex; },
         1},
        {"bouquet past the end",
         [&] { dress->Update_bouquet(99, 1); },
         bouquets,
         {2},
         [] { return D::bouquetIndex; },
         3},
        {"crown 0 shows the first",
         [&] { dress->Update_ChineseCrown(0, 1); },
         crowns,
         {0},
         [] { return D::chineseCrownIndex; },
         1},
        {"crown past the end",
         [&] { dress->Update_ChineseCrown(99, 1); },
         crowns,
         {1},
         [] { return D::chineseCrownIndex; },
         2},
        {"body colour past the end",
         [&] { dress->Update_BodyColor(99); },
         [&] { return shown(dress->BodyColor); },
         {1},
         [] { return D::BodyColorIndex; },
         99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        UpdateDress::dressIndex = 42;
        c.call();
        steps(10);
        EXPECT_EQ(c.shown(), c.expectShown);
        EXPECT_EQ(c.remembered(), c.expectRemembered);
    }
}

TEST_F(UpdateDressTest, ShoesFeedbackNeedsAPairAndTheirEffectsNeedPermission) {
    struct Case {
        const char* name;
        int index;
        float score;
        bool particles;
        bool withLook;
        size_t vibrations, changeEffects, smellsOnFirstPart;
        std::vector<Played> sounds;
    };
    const Case cases[] = {
        {"barefoot", 0, 1, true, false, 0, 1, 0, {}},
        {"bad pair", 2, -1, true, true, 1, 1, 1, {{"Sounds/Bad", 1.0f}}},
        {"bad pair restored quietly", 2, -1, false, false, 1, 0, 0, {{"Sounds/Bad", 1.0f}}},
        {"good pair", 3, 1, true, true, 1, 1, 0, {{"Sounds/Good", 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Material* look = c.withLook ? material("Lent") : nullptr;
        dress->Update_Shoes(c.index, c.score, look, c.particles);
        steps(1);
        EXPECT_EQ(events("vibrate"), c.vibrations);
        EXPECT_EQ(events("particle", "ChangeShoes"), c.changeEffects);
        EXPECT_EQ(played(), c.sounds);
        if (c.index == 0) continue;
        auto& parts = dress->shoes[static_cast<size_t>(c.index - 1)].Object;
        auto trail = smells(&parts[0]->object(), "SmellCloudsTrail");
        EXPECT_EQ(trail.size(), c.smellsOnFirstPart);
        if (!trail.empty()) {
            EXPECT_EQ(trail[0]->transform().localScale(), Vec3::one() * 0.5f);
        }
        for (auto& part : parts) {
            if (look) {
                EXPECT_EQ(part->sharedMaterial(), look);
                EXPECT_TRUE(part->hasOwnCopy(0)) << "keeps its look once the item is gone";
            } else {
                EXPECT_NE(part->sharedMaterial()->name.find("/base"), std::string::npos);
            }
        }
    }
}

TEST_F(UpdateDressTest, SmallPiecesGetATrailOfSmellAndTheirOwnSounds) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::function<Object*()> piece;
        float raise;
        float badVolume;
        const char* changeEffect;
        bool lowEnd = false;
    };
    const Case cases[] = {
        {"hair", [&] { dress->Update_Hairs(1, -1); }, [&] { return dress->Hairs[1].Object.get(); }, 0, 1.0f,
         "ChangeHair"},
        {"bouquet", [&] { dress->Update_bouquet(2, -1); }, [&] { return dress->Bouquet[1].Object.get(); }, 0.5f, 0.3f,
         nullptr},
        {"crown", [&] { dress->Update_ChineseCrown(1, -1); }, [&] { return dress->Chinese_Crown[0].Object.get(); },
         0.5f, 0.3f, nullptr},
        {"hair on a low-end phone", [&] { dress->Update_Hairs(1, -1); }, [&] { return dress->Hairs[1].Object.get(); },
         0, 1.0f, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Splash::LowEnd = c.lowEnd;
        c.call();
        steps(1);
        EXPECT_EQ(events("vibrate", R"("ms":40)"), 1u);
        EXPECT_EQ(played(), (std::vector<Played>{{"Sounds/Bad", c.badVolume}}));
        EXPECT_EQ(events("particle", "Change"), c.changeEffect ? 1u : 0u);
        if (c.changeEffect) {
            EXPECT_EQ(events("particle", c.changeEffect), 1u);
        }
        auto trail = smells(c.piece(), "SmellCloudsTrail");
        ASSERT_EQ(trail.size(), c.lowEnd ? 0u : 1u);
        if (c.lowEnd) continue;
        EXPECT_EQ(trail[0]->transform().localScale(), Vec3::one() * 0.5f);
        EXPECT_NEAR(distance(trail[0]->transform().localPosition(), Vec3{0, c.raise, 0}), 0.0f, 1e-4f);
    }
}

TEST_F(UpdateDressTest, HairTakesTheGivenLookOrKeepsItsOwn) {
    Material* lent = material("Lent");
    dress->Update_Hairs(2, 1, lent);
    EXPECT_EQ(dress->Hairs[2].Object->getComponent<Renderer>()->sharedMaterial(), lent);
    EXPECT_EQ(UpdateDress::hairsMat.get(), lent);
    dress->Update_Hairs(1, 0, nullptr);
    EXPECT_EQ(dress->Hairs[1].Object->getComponent<Renderer>()->sharedMaterial()->name, "Hair1/base");
    EXPECT_FALSE(UpdateDress::hairsMat);
}

class UpdateDressFatTest : public UpdateDressTest {
protected:
    // The curve overshoots half-way: the weight is not clamped to the target.
    void SetUp() override {
        UpdateDressTest::SetUp();
        dress->FatCurve = AnimationCurve({{0, 0, 0, 0}, {0.5f, 1.25f, 0, 0}, {1, 1, 0, 0}});
    }
    float expected(float w0, float target, float t) { return w0 + (target - w0) * dress->FatCurve.evaluate(t); }
};

TEST_F(UpdateDressFatTest, GatesMorphTheBodyAlongTheCurve) {
    struct Case {
        const char* name;
        float level, value, startWeight;
        float levelAfter;
        const char* effect;
        const char* vibration;
        std::vector<Played> sounds;
        const char* log;
    };
    const Case cases[] = {
        {"fat gate", 0.5f, 0.3f, 20, 0.8f, "PickFat", R"("ms":40)", {{"Sounds/Good", 1.0f}}, "FatLevel_0.8"},
        {"fit gate", 0.5f, -0.4f, 70, 0.1f, "PickFit", R"("ms":20)", {{"Sounds/Bad", 1.0f}}, "FatLevel_0.1"},
        {"fit gate when already slim", 0, -0.3f, 35, 0, "PickFit", R"("ms":20)", {{"Sounds/Bad", 1.0f}}, "FatLevel_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        runner->FatLevel = c.level;
        body->setBlendShapeWeight(0, c.startWeight);
        dress->Update_Fat(c.value);
        EXPECT_NEAR(runner->FatLevel, c.levelAfter, 1e-6f);
        EXPECT_TRUE(logged(LogLevel::Debug, c.log, true));
        EXPECT_EQ(events("particle", c.effect), 1u);
        EXPECT_EQ(events("vibrate", c.vibration), 1u);
        EXPECT_EQ(played(), c.sounds);
        Object* fx = nullptr;
        for (auto& o : particlesObject->children())
            if (o->name == c.effect) fx = o.get();
        ASSERT_NE(fx, nullptr) << "left with the effects, not attached to the bride";
        EXPECT_NEAR(distance(fx->transform().position(), bride->transform().position() + Vec3{0, 0.5f, 1}), 0.0f,
                    1e-4f);

        float target = c.levelAfter * 100;
        float t = 3 * kFrame;
        EXPECT_NEAR(body->getBlendShapeWeight(0), expected(c.startWeight, target, t), 0.05f) << "first step at once";
        for (int frame = 1; t < 1 - 1e-4f; ++frame) {
            steps(1);
            t += 3 * kFrame;
            float w = expected(c.startWeight, target, t);
            EXPECT_NEAR(body->getBlendShapeWeight(0), std::clamp(w, 0.0f, 100.0f), 0.05f) << "frame " << frame;
            EXPECT_NEAR(dress->tempFatValue, w, 0.05f) << "frame " << frame << ": the overshoot is kept";
        }
        EXPECT_NEAR(body->getBlendShapeWeight(0), target, 0.05f);
        steps(2);
        EXPECT_FALSE(dress->FatRoutine.running()) << "about a third of a second";
        EXPECT_NEAR(body->getBlendShapeWeight(0), target, 0.05f);
    }
}

TEST_F(UpdateDressFatTest, ANewGateStopsTheRunningMorphAndStartsFromTheShownWeight) {
    body->setBlendShapeWeight(0, 50);
    dress->Update_Fat(0.4f);  // 0.5 -> 0.9
    steps(5);
    float shownWeight = body->getBlendShapeWeight(0);
    ASSERT_GT(shownWeight, 50.0f);
    RoutineHandle first = dress->FatRoutine;
    dress->Update_Fat(-0.6f);  // 0.9 -> 0.3
    EXPECT_FALSE(first.running()) << "one morph at a time";
    EXPECT_NEAR(body->getBlendShapeWeight(0), expected(shownWeight, 30, 3 * kFrame), 0.05f);
    steps(30);
    EXPECT_NEAR(body->getBlendShapeWeight(0), 30, 0.05f) << "the first morph no longer writes";
    EXPECT_NEAR(dress->tempFatValue, 30, 0.05f);
}

TEST_F(UpdateDressFatTest, WithoutMeshesTheMorphOnlyRunsItsTime) {
    dress->BlendShapedObjs.clear();
    body->setBlendShapeWeight(0, 40);
    dress->Update_Fat(0.2f);
    EXPECT_TRUE(dress->FatRoutine.running());
    steps(22);
    EXPECT_FALSE(dress->FatRoutine.running());
    EXPECT_EQ(body->getBlendShapeWeight(0), 40.0f);
    EXPECT_FALSE(logged(LogLevel::Warning, "blend"));
}

TEST_F(UpdateDressTest, LevelStartWearsTheSavedShopOutfit) {
    struct Case {
        const char* name;
        std::map<std::string, int> saved;
        std::vector<int> dress, hair, pairs, bouquet;
        const char* error = nullptr;
    };
    const std::map<std::string, int> outfit{{"DressChange", 1}, {"DressNum", 2}, {"DressMat", 1}, {"HairsNum", 1},
                                            {"HairsMat", 1},    {"ShoesNum", 2}, {"ShoesMat", 1}, {"BouqeClick", 1},
                                            {"BouqeNum", 2},    {"BodyMat", 2}};
    auto with = [&](std::map<std::string, int> changes) {
        auto m = outfit;
        for (auto& [k, v] : changes) m[k] = v;
        return m;
    };
    const Case cases[] = {
        {"shop outfit", outfit, {2}, {1}, {1}, {1}},
        {"shop never opened", with({{"DressChange", 0}}), {0}, {0}, {0}, {0}},
        // Saved barefoot leaves the scene's pair on.
        {"barefoot without a bouquet", with({{"ShoesNum", 0}, {"BouqeClick", 0}}), {2}, {1}, {0}, {0}},
        {"saved dress beyond the list", with({{"DressNum", 20}}), {0}, {0}, {0}, {0}, "DressNum 20"},
        {"saved shoes beyond the list", with({{"ShoesNum", 9}}), {2}, {1}, {0}, {0}, "ShoesNum 9"},
        // A look the item no longer has shows its first look and the restore goes on.
        {"saved look beyond the list", with({{"HairsMat", 5}}), {2}, {1}, {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart({}, c.saved);
        EXPECT_EQ(shown(dress->Dress), c.dress);
        EXPECT_EQ(shown(dress->Hairs), c.hair);
        EXPECT_EQ(shownPairs(), c.pairs);
        EXPECT_EQ(shown(dress->Bouquet), c.bouquet);
        EXPECT_EQ(logged(LogLevel::Error, std::string(" Error ex : ") + (c.error ? c.error : "")), c.error != nullptr);
        if (c.dress == std::vector<int>{2}) {
            EXPECT_EQ(drawnTexture(dressPiece(2)), dressLook(2, 1)->mainTexture.get());
        }
        if (c.hair == std::vector<int>{1}) {
            EXPECT_EQ(dress->Hairs[1].Object->getComponent<Renderer>()->sharedMaterial()->name,
                      c.saved.at("HairsMat") == 1 ? "Hair1/clean1" : "Hair1/clean0");
        }
        if (c.pairs == std::vector<int>{1}) {
            EXPECT_EQ(dress->shoes[1].Object[1]->sharedMaterial()->name, "Shoe1/clean1");
            EXPECT_EQ(events("particle", "ChangeShoes"), 0u) << "restoring is no pick";
        }
        if (c.saved.at("DressChange") == 1 && !c.error) {
            EXPECT_EQ(drawnTexture(dress->BodyColor[0].Object.get())->name, "Skin2/tex");
            EXPECT_EQ(arm->sharedMaterials()[0]->name, "Skin2") << "her arms follow her skin";
            EXPECT_EQ(arm->sharedMaterials()[1]->name, "Glove") << "the glove stays";
            EXPECT_EQ(guest->sharedMaterial()->name, "Skin0") << "nobody else changes";
        }
    }
}

TEST_F(UpdateDressTest, RewardDressPicksWithinItsRanges) {
    dress->Update_Dress(4, nullptr, -1);
    steps(10);
    ASSERT_EQ(gm->stinksObj.size(), 1u);
    std::set<int> dresses, dressLooks, hairs, hairLooks;
    for (int i = 0; i < 40; ++i) {
        dress->AutoDress();
        steps(1);
        int d = UpdateDress::dressIndex;
        dresses.insert(d);
        ASSERT_TRUE(d >= 1 && d <= 7) << d;
        auto& looks = dress->Dress[static_cast<size_t>(d)].cleanMat;
        for (size_t k = 0; k < looks.size(); ++k)
            if (looks[k].get() == UpdateDress::dressMat.get()) dressLooks.insert(static_cast<int>(k));
        hairs.insert(UpdateDress::hairsIndex);
        auto& hairLooksList = dress->Hairs[static_cast<size_t>(UpdateDress::hairsIndex)].cleanMat;
        for (size_t k = 0; k < hairLooksList.size(); ++k)
            if (hairLooksList[k].get() == UpdateDress::hairsMat.get()) hairLooks.insert(static_cast<int>(k));
        EXPECT_EQ(shown(dress->Dress), std::vector<int>{d});
        EXPECT_EQ(UpdateDress::BodyColorIndex, 0);
    }
    EXPECT_GT(dresses.size(), 3u) << "spread over the middle entries";
    EXPECT_EQ(dressLooks, (std::set<int>{0, 1})) << "never the last look";
    EXPECT_EQ(hairs, std::set<int>{1}) << "three styles leave only the middle one";
    EXPECT_EQ(hairLooks, std::set<int>{0});
    EXPECT_FALSE(gm->stinksObj[0]->activeSelf()) << "the reward clears the smells";
}

TEST_F(UpdateDressTest, RewardDressOnShortListsStaysInside) {
    dress->Dress.resize(1);
    dress->Hairs.clear();
    dress->AutoDress();
    steps(1);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{0});
    EXPECT_EQ(UpdateDress::dressIndex, 0);
}

TEST_F(UpdateDressTest, ThemesDressFromTheirOwnLists) {
    struct Case {
        const char* name;
        const char* theme;
        bool revive;
        std::vector<int> dress, chineseDress, hair;
        bool chineseHair;
        int dressIndex;
    };
    // The Chinese dress is worn instead of the Default dress the model starts in, also when a revive
    // first restores the Default dress worn before.
    const Case cases[] = {{"Chinese", "Chinese", false, {}, {0}, {}, true, 0},
                          {"Chinese revive", "Chinese", true, {}, {0}, {}, true, 3},
                          {"Indian", "Indian", false, {7}, {0}, {0}, false, 7},
                          {"Indian revive", "Indian", true, {7}, {0}, {1}, false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        carriedOver = [&c] {
            if (!c.revive) return;
            GameManager::IsCommingAgain = true;
            UpdateDress::dressIndex = 3;
            UpdateDress::hairsIndex = 1;
        };
        restart({}, {}, c.theme);
        carriedOver = nullptr;
        steps(2);
        EXPECT_EQ(shown(dress->Dress), c.dress);
        EXPECT_EQ(shown(dress->ChineseDress), c.chineseDress);
        EXPECT_EQ(shown(dress->Hairs), c.hair);
        EXPECT_EQ(dress->chineseHair->activeSelf(), c.chineseHair);
        EXPECT_EQ(UpdateDress::dressIndex, c.dressIndex);
        EXPECT_EQ(shown(dress->BodyColor), std::vector<int>{0});
        if (c.dressIndex == 7) {
            EXPECT_EQ(drawnTexture(dressPiece(7)), dressLook(7, 0)->mainTexture.get());
        }
        // A hair item afterwards replaces whichever hair she wears.
        dress->Update_Hairs(2, 1);
        EXPECT_EQ(shown(dress->Hairs), std::vector<int>{2});
        EXPECT_FALSE(dress->chineseHair->activeSelf());
    }
}

TEST_F(UpdateDressTest, DressFailureIsLoggedAndLeavesTheMemory) {
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {{"dress", [&] { dress->Update_Dress(3, nullptr, 1); }},
                          {"indian dress", [&] { dress->Update_IndianDress(nullptr, 1); }},
                          {"chinese dress", [&] { dress->Update_ChineseDress(1, nullptr, 1); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        UpdateDress::dressIndex = 5;
        world->destroy(&gm->object());
        steps(1);
        ASSERT_FALSE(GameManager::instane);
        c.call();
        EXPECT_TRUE(logged(LogLevel::Error, " Error ex : no GameManager"));
        EXPECT_EQ(UpdateDress::dressIndex, 5);
        EXPECT_EQ(events("vibrate"), 0u) << "the rest is skipped";
    }
}

TEST_F(UpdateDressTest, IndianDressWithoutARendererFailsWhenItIsWorn) {
    world->destroyImmediate(dressPiece(7)->getComponent<Renderer>());
    dress->Update_IndianDress(dressLook(7, 0), 1);
    EXPECT_EQ(UpdateDress::dressIndex, 7);
    steps(10);
    EXPECT_TRUE(logged(LogLevel::Error, "has no renderer"));
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{7});
}

TEST_F(UpdateDressTest, WithoutEffectAndSoundServicesPicksStillWork) {
    restart({false, false});
    dress->Update_Dress(3, nullptr, -2);
    dress->Update_Hairs(2, -1);
    dress->Update_Fat(0.2f);
    EXPECT_EQ(events("vibrate"), 3u);
    EXPECT_EQ(events("particle"), 0u);
    EXPECT_TRUE(played().empty());
    steps(25);
    EXPECT_EQ(shown(dress->Dress), std::vector<int>{3});
    EXPECT_EQ(shown(dress->Hairs), std::vector<int>{2});
    EXPECT_NEAR(body->getBlendShapeWeight(0), 70, 0.05f);
}

TEST_F(UpdateDressTest, MirrorHearsEachChangeFirst) {
    world->beginConstruction();
    auto* mirror = world->createObject("RedressBride")->addComponent<RecordingReDress>();
    world->endConstruction();
    dress->_UpdateReDress = mirror;
    Material* look = dressLook(1, 0);
    UpdateDress::dressIndex = 6;
    dress->Update_Dress(1, look, 2);
    dress->Update_ChineseDress(1, look, -1);
    dress->Update_IndianDress(look, 0);
    dress->Update_Hairs(2, 1, look);
    dress->Update_Shoes(2, -1, look, false);
    dress->Update_bouquet(3, 1);
    dress->Update_ChineseCrown(2, -1);
    dress->Update_BodyColor(1, look);
    dress->Update_Fat(0.1f);
    dress->Update_Crown(2);
    dress->ChineseUpdate();
    EXPECT_EQ(mirror->calls, (std::vector<std::string>{
                                 "Dress 1 Dress1/clean0 2 seen 6",
                                 "ChineseDress 1 -1",
                                 "IndianDress Dress1/clean0 0",
                                 "Hairs 2 1 Dress1/clean0",
                                 "Shoes 2 -1 Dress1/clean0 particles",
                                 "bouquet 3 1",
                                 "ChineseCrown 2 -1",
                                 "BodyColor 1 Dress1/clean0",
                                 "ChineseDress 0 0",
                                 "BodyColor 0 none",
                                 "ChineseUpdate",
                             }));
}

}  // namespace
