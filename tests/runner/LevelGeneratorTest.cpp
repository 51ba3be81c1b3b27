// Track item generation: the item catalogue and its templates, and the pairs a generator point
// lays out under each difficulty, theme and pairing rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Content.h"
#include "engine/Resources.h"
#include "flow/GameManager.h"
#include "flow/LevelReferences.h"
#include "runner/LevelGenerator.h"
#include "runner/Pickable.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Length of one world step in seconds, at sixty steps a second.
constexpr float kFrame = 1.0f / 60;
constexpr float kEps = 1e-4f;
// Three different nonzero angles, so a lost or swapped axis shows. Placement has to turn the
// heading of 45 into 180 and leave 10 and 5 as they are.
const Vec3 kTilt{10, 45, 5};

class LevelGeneratorTest : public SessionTest {
protected:
    GameManager* gm = nullptr;
    // Points into the current session's world. After a restart it means nothing until addRefs has
    // run again.
    LevelReferences* refs = nullptr;
    // Owns the code-built templates, while the catalogue entries hold plain pointers to them.
    // Holding them through unique_ptr keeps their addresses fixed as the vector grows.
    std::vector<std::unique_ptr<Prefab>> prefabs;

    void SetUp() override { begin(11); }
    void TearDown() override { end(); }

    // Opens a session whose random draws follow the seed. The difficulty is set after
    // construction, so a test starts from Default whatever the component did while it was created.
    void begin(uint64_t seed) {
        startSession(seed);
        ASSERT_TRUE(world->system<Resources>().setRoot(AISLE_SOURCE_DIR "/tests/fixtures/content"));
        world->beginConstruction();
        gm = world->createObject("GameManager")->addComponent<GameManager>();
        world->endConstruction();
        gm->DiffLevel = GameManager::GameLevel::Default;
    }
    // The session has to close first: the world's catalogue entries point at these templates, so
    // clearing them earlier would leave live objects with dangling pointers.
    void end() {
        endSession();
        prefabs.clear();
    }
    // Gives one row of a case table its own world. The default seed is the one SetUp uses, so rows
    // differ by their settings and not by their luck.
    void restart(uint64_t seed = 11) {
        end();
        begin(seed);
    }

    // Builds a template in memory: one tilted root object carrying a Pickable of the given kind.
    // The entry's Path stays unset, so GetObj has to answer from the slot. The prefab is called
    // "Test/Gown0" but its root "Gown0", and the placed children carry the root's name.
    Pick_Items item(const std::string& name, PickableType type) {
        Json root{{"name", name},
                  {"rotation", {kTilt.x, kTilt.y, kTilt.z}},
                  {"components", Json::array({Json{{"$type", "Pickable"}, {"PickType", enumName(type)}}})}};
        auto p = std::make_unique<Prefab>();
        p->name = "Test/" + name;
        p->file = "code";
        p->tree = std::make_shared<const Json>(Json{{"objects", Json::array({root})}});
        p->world = world;
        prefabs.push_back(std::move(p));
        Pick_Items out;
        out.objToUse = prefabs.back().get();
        return out;
    }
    // Numbers the names from 0, so a test can recognise the list by its stem and the single
    // template by its full name.
    std::vector<Pick_Items> items(const std::string& stem, PickableType type, int n) {
        std::vector<Pick_Items> out;
        for (int i = 0; i < n; ++i) out.push_back(item(stem + std::to_string(i), type));
        return out;
    }

    // Fills the catalogue inside one construction block, so the component finds its lists ready
    // when it starts. In the H vectors x is the distance from the middle of the carpet and y the
    // height. They differ between kinds, so a pair placed with another kind's vector fails its
    // position check.
    void addRefs() {
        world->beginConstruction();
        refs = world->createObject("Refs")->addComponent<LevelReferences>();
        refs->DressH = {0.8f, 0.3f, 0};
        refs->HairsH = {0.6f, 1.1f, 0};
        refs->FitH = {1.2f, 0.1f, 0};
        refs->FatH = {0.7f, 0.2f, 0};
        // Four gowns are exactly what two points use up, which the test about repeats relies on.
        refs->AllDresses1 = items("Gown", PickableType::Dress, 4);
        refs->ChineseDresses1 = items("Qipao", PickableType::Dress, 2);
        refs->IndianDresses1 = items("Sari", PickableType::Dress, 2);
        refs->Hairs1 = items("Bun", PickableType::Hairs, 2);
        refs->Fit1 = items("FitGate", PickableType::Fit, 1);
        refs->Fat1 = items("FatGate", PickableType::Fat, 1);
        world->endConstruction();
    }

    // Creates n points five units apart along the track. Their settings are written before
    // construction ends, so they are in place when the components start. The pairs appear during
    // the next world step, so callers can still change the level or add a catalogue in between.
    std::vector<LevelGenerator*> addGenerators(int n, PickableType type, bool boothSame = false,
                                               bool bothPositive = false) {
        std::vector<LevelGenerator*> out;
        world->beginConstruction();
        for (int i = 0; i < n; ++i) {
            Object* o = world->createObject("Gen" + std::to_string(i));
            o->transform().setPosition({0, 0, 5.0f * static_cast<float>(i)});
            auto* g = o->addComponent<LevelGenerator>();
            g->PickType = type;
            g->BoothSame = boothSame;
            g->BothPositive = bothPositive;
            out.push_back(g);
        }
        world->endConstruction();
        return out;
    }

    // Children stand in the order they were laid: 0 is the point's first item, 1 its partner. A
    // missing child gives null, which the callers assert on before they read a score.
    static Pickable* at(LevelGenerator* g, int i) {
        Object* o = g->object().child(i);
        return o ? o->getComponent<Pickable>() : nullptr;
    }
};

TEST_F(LevelGeneratorTest, TemplatesComeFromTheirSlotOrTheirPath) {
    auto& resources = world->system<Resources>();
    Pick_Items byPath;
    // Resolved under the fixture content folder that begin() set as the resource root.
    byPath.Path = "TrackItems/Gown";
    Prefab* loaded = byPath.GetObj(resources);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(byPath.objToUse.get(), loaded) << "kept for the next draw";
    EXPECT_EQ(byPath.GetObj(resources), loaded);

    // With both a slot and a path the slot wins, which the "Test/" name proves: the loaded file
    // would give another one.
    Pick_Items both = item("Set", PickableType::Dress);
    both.Path = "TrackItems/Gown";
    EXPECT_EQ(both.GetObj(resources)->name, "Test/Set");

    // An entry with nothing to offer answers null instead of failing, whether it is empty or names
    // a file that does not exist.
    Pick_Items none, missing;
    missing.Path = "TrackItems/NoSuchItem";
    EXPECT_EQ(none.GetObj(resources), nullptr);
    EXPECT_EQ(missing.GetObj(resources), nullptr);
}

TEST_F(LevelGeneratorTest, AnOppositePairFacesEachOtherAcrossTheCarpet) {
    addRefs();
    // A hundred points make it practically certain that both directions are drawn, and the fixed
    // seed keeps the outcome the same from run to run.
    auto gens = addGenerators(100, PickableType::Dress);
    world->step(kFrame);
    std::set<int> dirs;
    for (LevelGenerator* g : gens) {
        ASSERT_EQ(g->object().children().size(), 2u);
        Pickable* good = at(g, 0);
        Pickable* bad = at(g, 1);
        ASSERT_TRUE(good && bad);
        dirs.insert(g->Dir);
        EXPECT_GE(good->Score, 1.0f);
        EXPECT_LE(good->Score, 2.0f);
        EXPECT_FLOAT_EQ(bad->Score, -good->Score);
        float dir = static_cast<float>(g->Dir);
        // Dir is 1 or -1 and says which side the good item takes. With Dir -1 the good one stands
        // at x -0.8 and the bad one at 0.8.
        for (auto [p, x] : {std::pair{good, 0.8f * dir}, std::pair{bad, -0.8f * dir}}) {
            Transform& t = p->transform();
            EXPECT_NEAR(distance(t.localPosition(), {x, 0.3f, 0}), 0.0f, kEps);
            EXPECT_LT(angleBetween(t.localRotation(), Quat::euler({kTilt.x, 180, kTilt.z})), 0.01f)
                << "the template's tilt is kept, the heading faces the bride";
        }
    }
    EXPECT_EQ(dirs, (std::set<int>{-1, 1}));
}

// Works back from the bad item to the magnitude r that was drawn, then checks the good item
// against it. Tough first attempt with r 1.75: the bad item is -3.5, a good item that kept its
// sign is 1.75 / 3.5 = 0.5, and one that was turned is -3.5 as well.
TEST_F(LevelGeneratorTest, DifficultyBendsTheScores) {
    using L = GameManager::GameLevel;
    struct Case {
        const char* name;
        L level;
        bool tryAgain;
        float goodFactor, badFactor;  // of the drawn magnitude, for an item that kept / changed its sign
        // Bounds on the share of items that change sign. Easy's 0.35 to 0.65 allows about 70 to
        // 130 of 200, while a pair of zeros forbids even a single change.
        float goodFlipLo, goodFlipHi, badFlipLo, badFlipHi;
    };
    const Case cases[] = {
        {"default", L::Default, false, 1, 1, 0, 0, 0, 0},
        {"easy", L::Easy, false, 1.5f, 1.5f, 0, 0, 0.35f, 0.65f},
        {"tough first attempt", L::Tough, false, 1 / 3.5f, 2, 0.55f, 0.85f, 0, 0},
        {"tough retry", L::Tough, true, 1, 2, 0.15f, 0.45f, 0, 0},
        {"easy retry", L::Easy, true, 1.5f, 1.5f, 0, 0, 0.35f, 0.65f},
    };
    const int n = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        addRefs();
        // The level has to be in place before the step, because that is when the scores are drawn.
        gm->DiffLevel = c.level;
        // A static, so it belongs to no session and a new world alone need not clear it. That is
        // why the rows without a retry write it too.
        GameManager::User_TryAgain = c.tryAgain;
        auto gens = addGenerators(n, PickableType::Dress);
        world->step(kFrame);
        int goodFlipped = 0, badFlipped = 0;
        for (LevelGenerator* g : gens) {
            Pickable* good = at(g, 0);
            Pickable* bad = at(g, 1);
            ASSERT_TRUE(good && bad);
            // The bad item's magnitude always tells the drawn one: Easy only turns it, Tough only doubles it.
            float r = std::fabs(bad->Score) / c.badFactor;
            EXPECT_GE(r, 1.0f - kEps);
            EXPECT_LE(r, 2.0f + kEps);
            // A turned good item takes the bad item's factor and not its own, so on a first Tough
            // attempt it hurts in full instead of being cut down.
            if (good->Score < 0) {
                ++goodFlipped;
                EXPECT_NEAR(good->Score, -r * c.badFactor, kEps);
            } else {
                EXPECT_NEAR(good->Score, r * c.goodFactor, kEps);
            }
            // The sign is all that is left to count here, since r was taken from this item's own
            // magnitude.
            if (bad->Score > 0) ++badFlipped;
        }
        EXPECT_GE(goodFlipped, static_cast<int>(c.goodFlipLo * n));
        EXPECT_LE(goodFlipped, static_cast<int>(c.goodFlipHi * n));
        EXPECT_GE(badFlipped, static_cast<int>(c.badFlipLo * n));
        EXPECT_LE(badFlipped, static_cast<int>(c.badFlipHi * n));
    }
}

TEST_F(LevelGeneratorTest, AFitGateAlwaysFacesAFatGate) {
    using T = PickableType;
    // Starting from either kind must give the same mixed pair; just the order of the two children
    // changes.
    for (T type : {T::Fit, T::Fat}) {
        SCOPED_TRACE(enumName(type));
        restart();
        addRefs();
        auto gens = addGenerators(60, type);
        world->step(kFrame);
        for (LevelGenerator* g : gens) {
            ASSERT_EQ(g->object().children().size(), 2u);
            // Looks the gates up by kind, because a Fat point lays its Fat gate first. Both
            // lookups land on the second child if the first is neither kind, and the assertion
            // below catches that.
            Pickable* fit = at(g, 0)->PickType == T::Fit ? at(g, 0) : at(g, 1);
            Pickable* fat = at(g, 0)->PickType == T::Fat ? at(g, 0) : at(g, 1);
            ASSERT_NE(fit, fat);
            EXPECT_EQ(at(g, 0)->PickType, type) << "the point's own kind comes first";
            // The Fit gate is the good one even when the point itself is of kind Fat, so the first
            // child of such a point carries the negative score.
            EXPECT_GE(fit->Score, 1.0f);
            EXPECT_FLOAT_EQ(fat->Score, -fit->Score);
            float fitX = fit->transform().localPosition().x, fatX = fat->transform().localPosition().x;
            // Each gate keeps its own kind's distance, 1.2 or 0.7, so the pair is not symmetrical
            // about the middle.
            EXPECT_NEAR(std::fabs(fitX), 1.2f, kEps);
            EXPECT_NEAR(std::fabs(fatX), 0.7f, kEps);
            EXPECT_LT(fitX * fatX, 0.0f) << "opposite sides";
            EXPECT_NEAR(fit->transform().localPosition().y, 0.1f, kEps);
            EXPECT_NEAR(fat->transform().localPosition().y, 0.2f, kEps);
        }
    }
}

TEST_F(LevelGeneratorTest, SamePairs) {
    addRefs();
    // With both flags set, the pair must be alike and good at each of the 50 points. With
    // BothPositive off, the 300 points below draw whether to pair alike and which sign to share.
    auto alwaysGood = addGenerators(50, PickableType::Hairs, true, true);
    auto sometimes = addGenerators(300, PickableType::Hairs, true, false);
    world->step(kFrame);
    for (LevelGenerator* g : alwaysGood) {
        Pickable* a = at(g, 0);
        Pickable* b = at(g, 1);
        ASSERT_TRUE(a && b);
        EXPECT_GT(a->Score, 0.0f);
        EXPECT_FLOAT_EQ(a->Score, b->Score);
        // Alike pairs are not swapped about: the first item stands on the positive side and the
        // second on the negative.
        EXPECT_NEAR(a->transform().localPosition().x, 0.6f, kEps);
        EXPECT_NEAR(b->transform().localPosition().x, -0.6f, kEps);
    }
    int same = 0, sameBad = 0;
    for (LevelGenerator* g : sometimes) {
        Pickable* a = at(g, 0);
        Pickable* b = at(g, 1);
        ASSERT_TRUE(a && b);
        // Exact comparison is enough. Alike items share one score, and opposite ones are at least
        // 1 in size with different signs, so they cannot meet.
        if (a->Score == b->Score) {
            ++same;
            if (a->Score < 0) ++sameBad;
        } else {
            EXPECT_FLOAT_EQ(a->Score, -b->Score);
        }
    }
    // For 300 points the limits are 75 and 125 around an expected 100. With 100 alike pairs, the
    // bad ones must then number more than 30 and fewer than 70.
    EXPECT_GT(same, 300 / 4) << "about a third of the points pair alike";
    EXPECT_LT(same, 300 * 5 / 12);
    EXPECT_GT(sameBad, same * 3 / 10) << "about half of those are both bad";
    EXPECT_LT(sameBad, same * 7 / 10);
}

TEST_F(LevelGeneratorTest, DressesFollowTheTheme) {
    using Theme = GameManager::GameTheme;
    struct Case {
        Theme theme;
        const char* stem;
        // Expected height of the dress. The Chinese ones hang 0.675 lower than DressH says, so 0.3
        // becomes -0.375.
        float y;
    };
    const Case cases[] = {
        {Theme::Default, "Gown", 0.3f}, {Theme::Chinese, "Qipao", 0.3f - 0.675f}, {Theme::Indian, "Sari", 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.theme));
        restart();
        // Chosen before the catalogue exists, so it already holds whenever the catalogue or a
        // point reads it.
        gm->SelectedTheme = c.theme;
        addRefs();
        auto gens = addGenerators(3, PickableType::Dress);
        world->step(kFrame);
        for (LevelGenerator* g : gens)
            for (auto& child : g->object().children()) {
                // rfind with position 0 can match at the very start and nowhere else, so it works
                // as a "starts with" test.
                EXPECT_EQ(child->name.rfind(c.stem, 0), 0u) << child->name;
                EXPECT_NEAR(child->transform().localPosition().y, c.y, kEps);
            }
        EXPECT_NEAR(refs->ObjHeight(PickableType::Hairs).y, 1.1f, kEps) << "only dresses are lowered";
    }
}

TEST_F(LevelGeneratorTest, PointsStartedBeforeTheCatalogueShowEveryDressBeforeAnyRepeats) {
    // The points come first and get no catalogue, so they have to look for it themselves once it
    // exists.
    auto gens = addGenerators(2, PickableType::Dress);
    addRefs();
    world->step(kFrame);
    std::set<std::string> names;
    for (LevelGenerator* g : gens) {
        EXPECT_EQ(g->LRef.get(), refs) << "found in the scene";
        for (auto& child : g->object().children()) names.insert(child->name);
    }
    // Two points with two items each make four draws from four gowns. A set drops duplicates, so a
    // single repeat would leave it short of a name.
    EXPECT_EQ(names, (std::set<std::string>{"Gown0", "Gown1", "Gown2", "Gown3"}));
}

TEST_F(LevelGeneratorTest, TemplatesNamedByPathAreLoadedOnce) {
    world->beginConstruction();
    refs = world->createObject("Refs")->addComponent<LevelReferences>();
    refs->DressH = {0.8f, 0.3f, 0};
    // One entry with a path and an empty slot, so both items of a pair must come from the same
    // file.
    refs->AllDresses1.resize(1);
    refs->AllDresses1[0].Path = "TrackItems/Gown";
    world->endConstruction();
    auto gens = addGenerators(2, PickableType::Dress);
    world->step(kFrame);
    // The first draw stored the loaded template in the slot, where later draws find it without
    // going back to the path.
    ASSERT_TRUE(refs->AllDresses1[0].objToUse);
    for (LevelGenerator* g : gens) {
        ASSERT_EQ(g->object().children().size(), 2u);
        for (auto& child : g->object().children()) {
            EXPECT_EQ(child->name, "Gown");
            // Neither this index nor the tilt below is set by the test, so they show that the
            // file's own component fields and rotation reached the placed copy.
            EXPECT_EQ(child->getComponent<Pickable>()->index, 3);
            EXPECT_LT(angleBetween(child->transform().localRotation(), Quat::euler({10, 180, 5})), 0.01f);
        }
    }
}

TEST_F(LevelGeneratorTest, PointsWithNothingToPlace) {
    struct Case {
        const char* name;
        bool refs;
        PickableType type;
    };
    const Case cases[] = {{"no catalogue in the scene", false, PickableType::Dress},
                          {"empty list", true, PickableType::Shoes},
                          {"kind without a list", true, PickableType::diamond}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // addRefs fills no shoe list, which makes the second row a catalogue that is present but
        // empty for that kind.
        if (c.refs) addRefs();
        auto gens = addGenerators(2, c.type);
        world->step(kFrame);
        // A second step shows that the point stays empty and does not fill late.
        world->step(kFrame);
        for (LevelGenerator* g : gens) EXPECT_TRUE(g->object().children().empty());
    }
}

TEST_F(LevelGeneratorTest, AnEditingPreviewIsReplaced) {
    addRefs();
    auto gens = addGenerators(1, PickableType::Dress);
    world->beginConstruction();
    // Children that are there before the point's first step stand for an editor preview. Had they
    // been kept, the count below would be four.
    world->createObject("Preview A", &gens[0]->object());
    world->createObject("Preview B", &gens[0]->object());
    world->endConstruction();
    world->step(kFrame);
    ASSERT_EQ(gens[0]->object().children().size(), 2u);
    for (auto& child : gens[0]->object().children()) EXPECT_EQ(child->name.rfind("Gown", 0), 0u);
}

TEST_F(LevelGeneratorTest, TheSameSeedLaysTheSameTrack) {
    // Describes a whole track as text: name, score and x of each item in order. Strings survive
    // the restart that destroys the objects, so two runs can be compared.
    auto lay = [&](uint64_t seed) {
        restart(seed);
        addRefs();
        gm->DiffLevel = GameManager::GameLevel::Easy;
        // Easy level with BoothSame brings more random choices into play than a plain pair: the
        // dress, the magnitude, pairing alike and the change of sign. A draw that ignored the seed
        // would show up in one of them.
        auto gens = addGenerators(20, PickableType::Dress, true);
        world->step(kFrame);
        std::vector<std::string> out;
        for (LevelGenerator* g : gens)
            for (auto& child : g->object().children())
                out.push_back(child->name + " " + std::to_string(child->getComponent<Pickable>()->Score) + " " +
                              std::to_string(child->transform().localPosition().x));
        return out;
    };
    auto first = lay(5);
    EXPECT_EQ(first.size(), 40u);
    EXPECT_EQ(lay(5), first);
    EXPECT_NE(lay(6), first);
}

}  // namespace
