// The redress copy's own operations: its random outfit (the first dress unless the level is judged
// on her weight), its restores from its own memory or the shop's, its crown row, and its body morph,
// which moves the runner's fatness too. The copy never buzzes or sounds for any of them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appearance/UpdateDress.h"
#include "appearance/UpdateDressShop.h"
#include "appearance/UpdateReDress.h"
#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"
#include "tests/support/ShownPieces.h"

using namespace engine;

namespace {

// Length of one world step in seconds; 25 steps make about 0.42 seconds.
constexpr float kFrame = 1.0f / 60;

// Builds a small redress copy by hand, with list sizes chosen so that first, middle and last
// entries can be told apart. Each call to build replaces the object pointers below, so a test must
// not keep pieces from an earlier build.
class RedressMirrorTest : public SessionTest {
protected:
    GameManager* gm = nullptr;
    PlayerMovement* runner = nullptr;
    UpdateReDress* mirror = nullptr;
    Object* stink = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    // Owns the materials that the pieces' looks point to. It grows with every build and is emptied
    // only in TearDown, so looks remembered across builds within a test still point to live
    // materials.
    std::vector<std::unique_ptr<Material>> materials;
    std::unique_ptr<Mesh> bodyMesh = std::make_unique<Mesh>();

    void SetUp() override { build(3); }
    // The session ends first, because its pieces still refer to the materials released afterwards.
    void TearDown() override {
        endSession();
        materials.clear();
    }

    // The material lives on the heap behind its own pointer, so the address handed out stays valid
    // when the vector grows.
    Material* material(const std::string& name) {
        materials.push_back(std::make_unique<Material>());
        materials.back()->name = name;
        return materials.back().get();
    }
    // Makes n children of the copy, of which only entry 0 starts active. Look k of entry i is
    // named after both, so "Dress4/2" is look 2 of dress 4, which lets a test recognise a look by
    // name. With looks at 0 the material list stays empty.
    std::vector<UpdateReDress::MakeOverW> pieces(Object* copy, const std::string& name, int n, int looks) {
        std::vector<UpdateReDress::MakeOverW> out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            out[static_cast<size_t>(i)].Object = world->createObject(name + std::to_string(i), copy);
            out[static_cast<size_t>(i)].Object->addComponent<MeshRenderer>();
            out[static_cast<size_t>(i)].Object->setActive(i == 0);
            for (int k = 0; k < looks; ++k)
                out[static_cast<size_t>(i)].cleanMat.emplace_back(
                    material(name + std::to_string(i) + "/" + std::to_string(k)));
        }
        return out;
    }

    // Starts a session with the given seed and fills every list and reference before construction
    // ends. Tests that loop over cases call it again for each one, so every case begins with entry
    // 0 shown in the lists made by pieces, and with shoes and crowns hidden.
    void build(uint64_t seed, LevelProperties::EndingBasedOn type = LevelProperties::EndingBasedOn::Confidance) {
        startSession(seed);
        world->beginConstruction();
        gm = world->createObject("GameManager")->addComponent<GameManager>();
        Object* bride = world->createObject("Runner");
        runner = bride->addComponent<PlayerMovement>();
        gm->Player = runner;
        stink = world->createObject("Stink");
        gm->stinksObj.emplace_back(stink);
        Object* copy = world->createObject("Bride1");
        mirror = copy->addComponent<UpdateReDress>();
        mirror->Dress = pieces(copy, "Dress", 8, 3);
        mirror->Hairs = pieces(copy, "Hair", 4, 2);
        mirror->Bouquet = pieces(copy, "Bouquet", 3, 0);
        mirror->BodyColor = pieces(copy, "Body", 1, 2);
        // Three pairs of one renderer and two looks each, all hidden, so the copy starts barefoot.
        mirror->shoes.resize(3);
        for (int i = 0; i < 3; ++i) {
            auto& pair = mirror->shoes[static_cast<size_t>(i)];
            Object* part = world->createObject("Shoe" + std::to_string(i), copy);
            part->setActive(false);
            pair.Object.emplace_back(part->addComponent<MeshRenderer>());
            pair.cleanMat = {material("Shoe" + std::to_string(i) + "/0"), material("Shoe" + std::to_string(i) + "/1")};
        }
        for (int i = 0; i < 3; ++i) {
            mirror->Crown.emplace_back(world->createObject("Crown" + std::to_string(i), copy));
            mirror->Crown.back()->setActive(false);
        }
        // Assigned rather than appended, because the mesh is shared by repeated builds and must
        // keep exactly one shape.
        bodyMesh->blendShapes = {"Fat"};
        body = world->createObject("Body", copy)->addComponent<SkinnedMeshRenderer>();
        body->mesh = bodyMesh.get();
        mirror->BlendShapedObjs.emplace_back(body);
        world->endConstruction();
        gm->LevelType = type;
        world->step(kFrame);
        // Discards the platform events of the start-up frame, so a test counts only those its own
        // calls cause.
        world->system<Platform>().events().take();
    }

    size_t sounds() { return world->system<AudioSystem>().recording()->records().size(); }
    static std::vector<int> shown(const std::vector<UpdateReDress::MakeOverW>& list) {
        return test_support::shownIndexes(list);
    }
    std::vector<int> shownCrowns() { return test_support::shownIndexes(mirror->Crown); }
    // Compares addresses, not names, and gives -1 for a material that is not one of this piece's
    // looks. The expected sets hold no -1, so a look taken from another piece fails the test.
    static int lookOf(const UpdateReDress::MakeOverW& piece, Material* m) {
        for (size_t k = 0; k < piece.cleanMat.size(); ++k)
            if (piece.cleanMat[k].get() == m) return static_cast<int>(k);
        return -1;
    }
};

// Gathers the picks of 40 seeds for each level type and compares whole sets. That fails when a
// forbidden entry turns up and also when an allowed one is never picked.
TEST_F(RedressMirrorTest, RandomOutfitWearsTheFirstDressUnlessTheLevelWeighsHer) {
    struct Case {
        const char* name;
        LevelProperties::EndingBasedOn type;
        std::set<int> dresses;
    };
    // With eight dresses, numbered 0 to 7, the weight case leaves out both ends and allows 1 to 6.
    const Case cases[] = {
        {"judged on confidence", LevelProperties::EndingBasedOn::Confidance, {0}},
        {"judged on weight", LevelProperties::EndingBasedOn::Fat, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> dresses, dressLooks, hairs, hairLooks;
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            build(seed, c.type);
            mirror->AutoDress();
            world->step(kFrame);
            int d = UpdateReDress::dressIndex;
            dresses.insert(d);
            dressLooks.insert(lookOf(mirror->Dress[static_cast<size_t>(d)], UpdateReDress::dressMat.get()));
            hairs.insert(UpdateReDress::hairsIndex);
            hairLooks.insert(
                lookOf(mirror->Hairs[static_cast<size_t>(UpdateReDress::hairsIndex)], UpdateReDress::hairsMat.get()));
            // The remembered index and the visible piece must agree: exactly one dress is shown,
            // and it is the one recorded.
            EXPECT_EQ(shown(mirror->Dress), std::vector<int>{d});
            EXPECT_EQ(UpdateReDress::BodyColorIndex, 0);
            EXPECT_TRUE(stink->activeSelf()) << "the bride's smells are hers to clear";
            EXPECT_EQ(platformEvents("vibrate"), 0);
            EXPECT_EQ(sounds(), 0u);
        }
        EXPECT_EQ(dresses, c.dresses);
        EXPECT_EQ(dressLooks, (std::set<int>{0, 1})) << "never the last look";
        EXPECT_EQ(hairs, (std::set<int>{1, 2})) << "never the first or the last style";
        EXPECT_EQ(hairLooks, std::set<int>{0});
        EXPECT_EQ(UpdateDress::dressIndex, 0) << "the bride's memory is not the copy's";
    }
}

// Index 0 means no crown, and index n shows entry n - 1. Out-of-range values are clamped: with
// three crowns, 9 is remembered as 3 and shows entry 2, while -4 is remembered as 0 and shows
// none.
TEST_F(RedressMirrorTest, CrownRowShowsOneCrownCountedFromOne) {
    struct Case {
        int index;
        std::vector<int> shown;
        int remembered;
    };
    for (const Case& c : {Case{2, {1}, 2}, Case{0, {}, 0}, Case{9, {2}, 3}, Case{-4, {}, 0}}) {
        SCOPED_TRACE(c.index);
        // Puts a crown on first, so each case also proves that the former one is hidden. Without
        // it, the cases expecting no crown would pass even if the call did nothing.
        mirror->Update_Crown(1);
        mirror->Update_Crown(c.index);
        EXPECT_EQ(shownCrowns(), c.shown);
        EXPECT_EQ(UpdateReDress::CrownIndex, c.remembered);
    }
}

// Both sources are filled with different choices, so the piece shown tells which one was used.
// Dresses and hair count from zero, while shoes, bouquets and crowns count from one: ShoesNum 3
// shows pair 2, and a remembered shoesIndex of 1 shows pair 0.
TEST_F(RedressMirrorTest, RestoresFromItsOwnMemoryOrTheShopsChoice) {
    struct Case {
        const char* name;
        std::map<std::string, int> saved;
        bool secondAttempt;
        int dress, hair, pair, bouquet, crown;  // list entries shown
        const char* dressLook;
        bool fromShop;
    };
    const std::map<std::string, int> shop{{"DressChange", 1}, {"DressNum", 4},   {"DressMat", 2},
                                          {"HairsNum", 3},    {"HairsMat", 1},   {"ShoesNum", 3},
                                          {"ShoesMat", 1},    {"BouqeClick", 1}, {"BouqeNum", 3}};
    auto withoutShop = shop;
    // The other saved choices stay in place, so this case shows that DressChange at 0 alone is
    // enough to make the copy use its own memory.
    withoutShop["DressChange"] = 0;
    const Case cases[] = {
        {"the shop's choice", shop, false, 4, 3, 2, 2, 1, "Dress4/2", true},
        {"a second attempt keeps what she wore", shop, true, 2, 1, 0, 1, 2, "Dress2/1", false},
        {"shop never opened", withoutShop, false, 2, 1, 0, 1, 2, "Dress2/1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(5);
        for (auto& [key, value] : c.saved) GameData::Store().setInt(key, value);
        GameManager::IsCommingAgain = c.secondAttempt;
        UpdateReDress::dressIndex = 2;
        // Has to follow build, since the remembered look is taken from the dress list just made.
        UpdateReDress::dressMat = mirror->Dress[2].cleanMat[1];
        UpdateReDress::hairsIndex = 1;
        UpdateReDress::shoesIndex = 1;
        UpdateReDress::bouquetIndex = 2;
        UpdateReDress::CrownIndex = 3;
        // The shop's crown is held in a static index instead of the saved values. 2 shows entry 1,
        // against entry 2 for the copy's own 3.
        UpdateDressShop::CrownIndex = 2;
        mirror->loadPrevious();
        world->step(kFrame);
        EXPECT_EQ(shown(mirror->Dress), std::vector<int>{c.dress});
        EXPECT_EQ(UpdateReDress::dressMat->name, c.dressLook);
        EXPECT_EQ(shown(mirror->Hairs), std::vector<int>{c.hair});
        EXPECT_EQ(mirror->shoes[static_cast<size_t>(c.pair)].Object[0]->object().activeSelf(), true);
        EXPECT_EQ(shown(mirror->Bouquet), std::vector<int>{c.bouquet});
        EXPECT_EQ(shownCrowns(), std::vector<int>{c.crown});
        // The log line appears only when the shop's choice is restored, so it confirms the path
        // taken as well as the result.
        bool logged = false;
        for (auto& line : world->log().lines()) logged |= line.text == "loadPrevious";
        EXPECT_EQ(logged, c.fromShop);
        EXPECT_EQ(platformEvents("vibrate"), 0);
    }
}

// The restore works in order and does not roll back. Dress 5 exists and stays on, hair 9 is beyond
// the four styles and stops the restore, and so shoe pair 2, entry 1 in the list, is never put on.
TEST_F(RedressMirrorTest, LevelStartRestoreStopsAtASavedPieceItsListsLack) {
    for (auto& [key, value] : std::map<std::string, int>{
             {"DressChange", 1}, {"DressNum", 5}, {"DressMat", 1}, {"HairsNum", 9}, {"ShoesNum", 2}})
        GameData::Store().setInt(key, value);
    mirror->loadSplash_Previous();
    world->step(kFrame);
    EXPECT_EQ(shown(mirror->Dress), std::vector<int>{5});
    EXPECT_EQ(UpdateReDress::dressMat->name, "Dress5/1");
    EXPECT_EQ(shown(mirror->Hairs), std::vector<int>{0}) << "the hair and what follows stay as they were";
    EXPECT_FALSE(mirror->shoes[1].Object[0]->object().activeSelf());
    bool logged = false;
    // Both the error level and the text must match; the text names the saved key and the value
    // that could not be used.
    for (auto& line : world->log().lines())
        logged |= line.level == LogLevel::Error && line.text.find(" Error ex : HairsNum 9") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(RedressMirrorTest, MorphMovesTheRunnersFatnessAndTheCopysBodyQuietly) {
    runner->FatLevel = 0.5f;
    // Sets the body to match a fatness of 0.5, so the morph has a known start of 50.
    body->setBlendShapeWeight(0, 50);
    mirror->Update_Fat(0.3f);
    // The runner's fatness changes within the call, 0.5 + 0.3 = 0.8, before any frame is stepped.
    // The body follows over the coming frames through the routine.
    EXPECT_NEAR(runner->FatLevel, 0.8f, 1e-6f);
    EXPECT_TRUE(mirror->FatRoutine.running());
    // Enough frames for the routine to finish and bring the weight from 50 to 80.
    for (int i = 0; i < 25; ++i) world->step(kFrame);
    EXPECT_FALSE(mirror->FatRoutine.running());
    EXPECT_NEAR(body->getBlendShapeWeight(0), 80, 0.05f);
    // This value is kept on the blend weight's scale, so it ends at 80 and not at 0.8.
    EXPECT_NEAR(mirror->tempFatValue, 80, 0.05f);
    EXPECT_EQ(platformEvents("vibrate"), 0);
    EXPECT_EQ(sounds(), 0u);
}

}  // namespace
