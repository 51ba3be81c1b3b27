// The outfit applier's tests' fixture: a bride built in code with every category of pieces, each
// piece in its own materials, her body's fat shape, her skin on an arm and a guest, the effects and
// sounds the picks use, and reads of what the session recorded (events, one-shots, log lines, the
// pieces shown, the smells on a piece).
#pragma once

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
#include "tests/support/ShownPieces.h"

namespace test_support {

using namespace engine;

// Gives each test a small level made in code. A start opens the session, writes the theme, saved
// values and carried-over state, and only then builds the objects and runs one frame, so all of
// that is in place before any component exists. Tests then drive the level with steps() and read
// back platform events, sounds, log lines and the state of the pieces. The fixture owns the
// materials, textures and prefabs that the objects point at, so the session has to end before they
// are freed.
struct Services {
    bool particles = true;
    bool sound = true;
};

// Equality compares the scale exactly, so an expected volume must be the very same float, not a
// near one.
struct Played {
    std::string clip;
    float scale;
    bool operator==(const Played&) const = default;
};

// The object and component pointers are filled by build(). After restart() they refer to the new
// level, so a copy that a test took earlier belongs to the old one.
class UpdateDressTest : public SessionTest {
protected:
    static constexpr float kFrame = 1.0f / 60;

    GameManager* gm = nullptr;
    PlayerMovement* runner = nullptr;
    UpdateDress* dress = nullptr;
    Object* bride = nullptr;
    Object* particlesObject = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    MeshRenderer* arm = nullptr;    // hers: drawn in the first skin, with a glove
    MeshRenderer* guest = nullptr;  // someone else's, in the same skin
    // Objects hold these assets by plain address. Each sits behind a unique_ptr, so its address
    // stays the same when the vector grows.
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Prefab>> prefabs;
    // Unlike the vectors above, the mesh and the two clips survive end() and serve the next level
    // too; build() sets their contents again.
    std::unique_ptr<Mesh> bodyMesh = std::make_unique<Mesh>();
    std::unique_ptr<AudioClip> good = std::make_unique<AudioClip>(), bad = std::make_unique<AudioClip>();

    // Process state carried over from an earlier scene, set just before the level is built.
    std::function<void()> carriedOver;

    void SetUp() override { begin(); }
    void TearDown() override { end(); }

    // A level start that restores a saved outfit keeps its records for the test to read.
    void begin(Services services = {}, const std::map<std::string, int>& saved = {}, const char* theme = "") {
        startSession(7);
        // Written on every start, also with the default, so a theme from an earlier start is not
        // carried along.
        Splash::ThemeName = theme;
        for (auto& [key, value] : saved) GameData::Store().setInt(key, value);
        // Runs after the saved values are stored, so it can still override them, and before any
        // object is built.
        if (carriedOver) carriedOver();
        build(services);
        steps(1);
        if (saved.empty()) clearRecords();
    }
    // The session goes first because its objects still refer to the materials, textures and
    // prefabs freed below.
    void end() {
        endSession();
        materials.clear();
        textures.clear();
        prefabs.clear();
    }
    // A second level start inside one test. Arguments of the previous start are not remembered,
    // but carriedOver stays set and runs again.
    void restart(Services services = {}, const std::map<std::string, int>& saved = {}, const char* theme = "") {
        end();
        begin(services, saved, theme);
    }

    // Each material carries its own texture, so a copied main texture tells where it came from.
    Material* material(const std::string& name) {
        // For example, material("Dress0/base") gets a texture named "Dress0/base/tex".
        textures.push_back(std::make_unique<Texture>());
        textures.back()->name = name + "/tex";
        materials.push_back(std::make_unique<Material>());
        materials.back()->name = name;
        materials.back()->mainTexture = textures.back().get();
        return materials.back().get();
    }

    // Makes a prefab from a JSON tree with a single object, which bears the given name and one
    // ParticleSystem. It takes the current world, so it can be called only once the session has
    // started.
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
        // The index shifts x, so pieces of one name stand at 0, 0.1, 0.2 and so on, and their
        // poses can be told apart.
        o->transform().setLocalPosition({0.1f * static_cast<float>(i), 1, 0.2f});
        o->transform().setLocalEulerAngles({0, 30, 0});
        // The base material is neither a clean nor a bad look, so a piece that was never dressed
        // is recognisable.
        o->addComponent<MeshRenderer>()->setSharedMaterial(material(name + std::to_string(i) + "/base"));
        o->setActive(i == 0);
        return o;
    }
    // pieces("Dress", 9, 3) yields Dress0 to Dress8, each with clean0 to clean2 and one bad look.
    // The pieces hang under the bride, so she must exist before this is called.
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

    // Everything is created and wired between beginConstruction() and endConstruction(), so the
    // lists and references are complete when construction ends.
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
        // Replaces the single look that pieces() gave the first body entry with three skins. Skin0
        // is the one the arm and the guest wear below; the second entry keeps its own look.
        dress->BodyColor[0].cleanMat = {material("Skin0"), material("Skin1"), material("Skin2")};
        dress->ChineseDress = pieces("ChineseDress", 2, 1);
        dress->Chinese_Crown = pieces("Crown", 2, 1);
        for (int i = 0; i < 3; ++i) {
            UpdateDress::MakeOver2 pair;
            // Left goes in before right, and shownPairs() relies on there being exactly these two
            // parts. Shoes get clean looks only, no bad one.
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
        // The same material object as the first skin, not a lookalike, so a search by pointer
        // finds it; the glove in the second slot shows whether other slots are left alone.
        arm->setSharedMaterials({dress->BodyColor[0].cleanMat[0].get(), material("Glove")});
        guest = world->createObject("Guest")->addComponent<MeshRenderer>();
        // Shares the bride's skin but is not under her in the hierarchy, so a change meant for her
        // alone can be checked against it.
        guest->setSharedMaterial(dress->BodyColor[0].cleanMat[0].get());
        // With the flag off, the level has no ParticleManager at all, which lets a test run the
        // outfit code without that service.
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
            // One clip per sound type, so the clip name in a record is settled: a good pick can
            // only give "Sounds/Good".
            sound->soundData.push_back({SoundType::PickGoodObj, {good.get()}});
            sound->soundData.push_back({SoundType::PickBadObj, {bad.get()}});
        }
        world->endConstruction();
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) world->step(kFrame);
    }
    // Taking the events empties their queue, and the result is dropped. The log is not touched, so
    // logged() still finds lines from the level start.
    void clearRecords() {
        world->system<Platform>().events().take();
        world->system<AudioSystem>().recording()->clear();
    }
    size_t events(const std::string& kind, const std::string& fragment = "") {
        return static_cast<size_t>(platformEvents(kind, fragment));
    }
    // Keeps one-shot plays only, in recorded order; a source's main clip is left out.
    std::vector<Played> played() {
        std::vector<Played> out;
        for (auto& r : world->system<AudioSystem>().recording()->records())
            if (r.kind == AudioRecord::Kind::Play && r.event.oneShot)
                out.push_back({r.event.clipName, r.event.volumeScale});
        return out;
    }
    // Matches part of a line by default; with whole set, the text must equal the entire line. The
    // level must match in both cases.
    bool logged(LogLevel level, const std::string& text, bool whole = false) {
        for (auto& line : world->log().lines())
            if (line.level == level && (whole ? line.text == text : line.text.find(text) != std::string::npos))
                return true;
        return false;
    }

    static std::vector<int> shown(const std::vector<UpdateDress::MakeOver>& list) {
        return test_support::shownIndexes(list);
    }
    // Returns the indexes of the visible pairs, {0} as built. A half-shown pair fails the test
    // without stopping it, and the left shoe then decides whether it is listed. Only each shoe's
    // own active flag counts, not its parents'.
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
    // Looks at direct children only, by exact name, and counts hidden ones as well.
    static std::vector<Object*> smells(Object* piece, const std::string& name) {
        std::vector<Object*> out;
        for (auto& c : piece->children())
            if (c->name == name) out.push_back(c.get());
        return out;
    }
    // Reads the material actually drawn in the first slot. Since material() gives each one its own
    // texture, the result tells which look it was copied from.
    static Texture* drawnTexture(Object* piece) {
        return piece->getComponent<Renderer>()->drawnMaterial(0)->mainTexture.get();
    }
    Object* dressPiece(int i) { return dress->Dress[static_cast<size_t>(i)].Object.get(); }
    // dressLook(2, 1) is the material named "Dress2/clean1".
    Material* dressLook(int i, int k) {
        return dress->Dress[static_cast<size_t>(i)].cleanMat[static_cast<size_t>(k)].get();
    }
};

}  // namespace test_support
