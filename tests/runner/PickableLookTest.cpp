// The look track items take from the outfit lists: which entry and which of its materials an item
// draws with, by score, index and theme, and which of its parts it paints.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "appearance/UpdateDress.h"
#include "engine/Render.h"
#include "flow/GameManager.h"
#include "runner/Pickable.h"
#include "tests/support/PickableTest.h"

using namespace engine;

namespace {

// Checks which material an item ends up drawing with once the world has stepped. The fixture fills
// the dress, hair and shoe lists with materials named after their list, entry and look, such as
// "dress1/clean0", so a test can read the choice back from the drawn material's name. Tests fill
// the lists and place their items before stepping, because the look is picked during that step. An
// item that finds no fitting entry stays on "Initial".
class PickableLookTest : public PickableTest {
protected:
    // Three outfit entries per list, each with its own clean and bad materials.
    void fillOutfit() {
        // The second parameter is there just to deduce Entry. The two entry types differ in
        // badMat, a list in MakeOver and a single material in MakeOver2, so the bad looks need `if
        // constexpr` to compile for both.
        auto entries = [&]<class Entry>(const std::string& list, Entry) {
            std::vector<Entry> out(3);
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) {
                    out[static_cast<size_t>(i)].cleanMat.emplace_back(
                        material(list + std::to_string(i) + "/clean" + std::to_string(k)));
                    if constexpr (std::is_same_v<Entry, UpdateDress::MakeOver>)
                        out[static_cast<size_t>(i)].badMat.emplace_back(
                            material(list + std::to_string(i) + "/bad" + std::to_string(k)));
                }
            // A pair of shoes has one bad look; the last pair has none.
            if constexpr (std::is_same_v<Entry, UpdateDress::MakeOver2>)
                for (int i = 0; i < 2; ++i)
                    out[static_cast<size_t>(i)].badMat = material(list + std::to_string(i) + "/bad");
            return out;
        };
        dress->Dress = entries("dress", UpdateDress::MakeOver{});
        dress->Hairs = entries("hair", UpdateDress::MakeOver{});
        dress->shoes = entries("shoe", UpdateDress::MakeOver2{});
    }
    // A missing material gives an empty name, which matches neither "Initial" nor a prefix, so the
    // check fails instead of crashing. The renderer itself must exist.
    static std::string drawnName(Object* item) {
        Material* m = item->getComponent<Renderer>()->sharedMaterial();
        return m ? m->name : "";
    }
};

TEST_F(PickableLookTest, ItemTakesItsLookFromTheOutfitEntry) {
    using T = PickableType;
    using Theme = GameManager::GameTheme;
    struct Case {
        T type;
        float score;
        int index;
        Theme theme;
        std::string prefix;  // "" keeps the item's own material
        bool canChange = true;
    };
    // Dress and hair indices count from 0, shoes from 1: index 1 gives dress1 but shoe0. With
    // three entries, dress 3 and -1 and shoes 0 and 4 fall outside and change nothing.
    const Case cases[] = {
        {T::Dress, 2, 1, Theme::Default, "dress1/clean"},
        {T::Dress, -2, 2, Theme::Default, "dress2/bad"},
        {T::Dress, 0, 1, Theme::Default, ""},
        {T::Dress, 2, 1, Theme::Chinese, ""},
        {T::Dress, -2, 1, Theme::Indian, ""},
        {T::Dress, 2, 3, Theme::Default, ""},
        {T::Dress, 2, -1, Theme::Default, ""},
        {T::Dress, 2, 1, Theme::Default, "", false},
        {T::Hairs, 1, 2, Theme::Default, "hair2/clean"},
        {T::Hairs, -1, 2, Theme::Default, ""},
        {T::Shoes, 1, 1, Theme::Default, "shoe0/clean"},
        {T::Shoes, -1, 2, Theme::Default, "shoe1/bad"},
        {T::Shoes, -1, 3, Theme::Default, "shoe2/clean"},  // a pair without a bad look
        {T::Shoes, 1, 0, Theme::Default, ""},
        {T::Shoes, 1, 4, Theme::Default, ""},
        {T::bouquet, 1, 0, Theme::Default, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.type)) + " score " + std::to_string(c.score) + " index " +
                     std::to_string(c.index) + " theme " + enumName(c.theme));
        restart();
        fillOutfit();
        gm->SelectedTheme = c.theme;
        Object* item = addItem({c.type, c.score, c.index});
        // Set before the step, since the item picks its look there and would otherwise ignore the
        // flag.
        item->getComponent<Pickable>()->CanChangeTexture = c.canChange;
        world->step(kFrame);
        std::string drawn = drawnName(item);
        // Which of an entry's materials is drawn may vary, so the check stops at the prefix; rfind
        // from position 0 returns 0 just when the name starts with it.
        if (c.prefix.empty())
            EXPECT_EQ(drawn, "Initial");
        else
            EXPECT_EQ(drawn.rfind(c.prefix, 0), 0u) << drawn;
    }
}

// If the draws are even and independent, 24 items miss one of three materials about twice in
// 10,000 runs.
TEST_F(PickableLookTest, DrawsAreSpreadOverTheList) {
    fillOutfit();
    std::vector<Object*> items;
    for (int i = 0; i < 24; ++i) items.push_back(addItem({PickableType::Dress, 1, 0, {0, 0, 5.0f + i}}));
    world->step(kFrame);
    std::set<std::string> seen;
    for (Object* o : items) seen.insert(drawnName(o));
    EXPECT_EQ(seen, (std::set<std::string>{"dress0/clean0", "dress0/clean1", "dress0/clean2"}));
}

TEST_F(PickableLookTest, ShoesPaintEveryPartButEffectsAndTheRamp) {
    fillOutfit();
    Object* item = addItem({PickableType::Shoes, 1, 2});
    world->beginConstruction();
    Object* left = world->createObject("Left", item);
    left->addComponent<MeshRenderer>()->setSharedMaterial(material("Initial"));
    Object* heel = world->createObject("Heel", left);
    heel->addComponent<MeshRenderer>()->setSharedMaterial(material("Initial"));
    heel->setActive(false);
    Object* sparkle = world->createObject("Sparkle", item);
    sparkle->addComponent<MeshRenderer>()->setSharedMaterial(material("Initial"));
    sparkle->addComponent<ParticleSystem>();
    // The ramp carries the same components as Left, so being a plain mesh is not enough to get
    // painted.
    Object* ramp = world->createObject("Ramp", item);
    ramp->addComponent<MeshRenderer>()->setSharedMaterial(material("Initial"));
    world->endConstruction();
    world->step(kFrame);

    Material* painted = item->getComponent<Renderer>()->sharedMaterial();
    ASSERT_EQ(painted->name.rfind("shoe1/clean", 0), 0u) << painted->name;
    // Compares pointers, not prefixes: a second draw could give another clean material of the same
    // pair and still match by name.
    EXPECT_EQ(left->getComponent<Renderer>()->sharedMaterial(), painted) << "one draw for the whole pair";
    EXPECT_EQ(heel->getComponent<Renderer>()->sharedMaterial(), painted) << "hidden parts too";
    EXPECT_EQ(sparkle->getComponent<Renderer>()->sharedMaterial()->name, "Initial");
    EXPECT_EQ(ramp->getComponent<Renderer>()->sharedMaterial()->name, "Initial");
}

}  // namespace
