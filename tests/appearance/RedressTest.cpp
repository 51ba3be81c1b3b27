// The redress makeover picked within the bride's lists, over many seeds and every theme: the picks
// stay inside the ranges that keep her out of her first and last pieces and never barefoot, and the
// second copy shows exactly the picked pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appearance/BrideRedressObj.h"
#include "appearance/UpdateDress.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/Splash.h"
#include "tests/support/SessionTest.h"
#include "tests/support/ShownPieces.h"

using namespace engine;

namespace {

// Each call of build() sets up a whole new session with a bride and her redress copy, so one test
// body can walk through many seeds. The picks are then read from the fields of BrideRedressObj and
// compared with the pieces its lists show.
class RedressTest : public SessionTest {
protected:
    // Owns the looks that build() hands to the dress list as raw pointers. Nothing empties it
    // between builds, so it grows by three with each seed.
    std::vector<std::unique_ptr<Material>> materials;

    std::vector<Ref<Object>> objects(const std::string& name, int n, Object* parent) {
        std::vector<Ref<Object>> out;
        for (int i = 0; i < n; ++i) out.emplace_back(world->createObject(name + std::to_string(i), parent));
        return out;
    }
    std::vector<UpdateDress::MakeOver> pieces(const std::string& name, int n, Object* parent) {
        std::vector<UpdateDress::MakeOver> out;
        for (auto& o : objects(name, n, parent)) out.push_back({o, {}, {}});
        return out;
    }

    // The bride's lists as the game's content has them; the copy's one-based lists lead with a gap.
    BrideRedressObj* build(uint64_t seed, const char* theme) {
        startSession(seed);
        Splash::ThemeName = theme;
        world->beginConstruction();
        Object* bride = world->createObject("Bride");
        auto* dress = bride->addComponent<UpdateDress>();
        dress->Dress = pieces("Dress", 8, bride);
        // Only the last dress gets looks. The Indian theme picks among these three, which is where
        // its range of 0 to 2 comes from.
        for (int k = 0; k < 3; ++k) {
            materials.push_back(std::make_unique<Material>());
            dress->Dress[7].cleanMat.emplace_back(materials.back().get());
        }
        dress->Hairs = pieces("Hair", 4, bride);
        dress->Bouquet = pieces("Bouquet", 3, bride);
        dress->ChineseDress = pieces("Qipao", 3, bride);
        dress->Chinese_Crown = pieces("Crown", 3, bride);
        // The entries have no parts; only the length of the list matters here, as the bound for
        // the shoe pick.
        dress->shoes.resize(4);
        Object* copy = world->createObject("Copy");
        // The copy stays inactive until its lists are filled and construction has ended. Then it
        // is switched on and one frame runs before the caller reads the picks.
        copy->setActive(false);
        auto* makeover = copy->addComponent<BrideRedressObj>();
        makeover->_UpdateDress = dress;
        makeover->Dresses = objects("CopyDress", 8, copy);
        makeover->Hairs = objects("CopyHair", 4, copy);
        // Four entries stand against the bride's three: pick 2 shows CopyBouquet2, and entry 0 is
        // the gap. The crowns follow the same pattern, while dresses, hair and qipaos match the
        // bride's lists one for one.
        makeover->Bouqet = objects("CopyBouquet", 4, copy);
        makeover->ChineseDresses = objects("CopyQipao", 3, copy);
        makeover->chineseCrowns = objects("CopyCrown", 4, copy);
        world->endConstruction();
        copy->setActive(true);
        world->step(1.0f / 60);
        return makeover;
    }

    static std::vector<int> shown(const std::vector<Ref<Object>>& list) { return test_support::shownIndexes(list); }
};

TEST_F(RedressTest, TheMakeoverStaysWithinItsRangesOverManySeeds) {
    struct Case {
        const char* theme;
        int dressLow, dressHigh;  // [low, high)
    };
    // Default: never the first dress nor the last (the Indian one); Chinese: never the last qipao;
    // Indian: any look of the Indian dress.
    for (const Case& c : {Case{"Default", 1, 7}, Case{"Chinese", 0, 2}, Case{"Indian", 0, 3}}) {
        std::vector<bool> dressSeen(8, false);
        for (uint64_t seed = 1; seed <= 150; ++seed) {
            SCOPED_TRACE(std::string(c.theme) + " seed " + std::to_string(seed));
            BrideRedressObj* m = build(seed, c.theme);
            EXPECT_GE(m->dressRand, c.dressLow);
            EXPECT_LT(m->dressRand, c.dressHigh);
            dressSeen[static_cast<size_t>(m->dressRand)] = true;
            EXPECT_GE(m->shoesRand, 1) << "never barefoot";
            EXPECT_LT(m->shoesRand, 4) << "never the last pair";
            // Hair counts from 0, so 1 to 3 leaves out the first style but allows the last. Shoes
            // and bouquets count from 1, so there the upper bound drops the last piece.
            EXPECT_GE(m->HairsRand, 1);
            EXPECT_LT(m->HairsRand, 4);
            EXPECT_GE(m->bouqeRand, 1);
            EXPECT_LT(m->bouqeRand, 3) << "never the last bouquet";
            if (std::string(c.theme) == "Chinese") {
                EXPECT_GE(m->crownRand, 1);
                EXPECT_LT(m->crownRand, 3) << "never the last crown";
                EXPECT_EQ(shown(m->ChineseDresses), std::vector<int>{m->dressRand});
                EXPECT_EQ(shown(m->chineseCrowns), std::vector<int>{m->crownRand});
                EXPECT_TRUE(shown(m->Dresses).empty());
                EXPECT_TRUE(shown(m->Hairs).empty());
            } else {
                EXPECT_EQ(m->crownRand, 0);
                EXPECT_EQ(shown(m->Hairs), std::vector<int>{m->HairsRand});
                // Under the Indian theme dressRand is a look number and not a dress index, so no
                // entry of Dresses may show for it.
                EXPECT_EQ(shown(m->Dresses),
                          std::string(c.theme) == "Default" ? std::vector<int>{m->dressRand} : std::vector<int>{});
            }
            EXPECT_EQ(shown(m->Bouqet), std::vector<int>{m->bouqeRand});
        }
        // The bounds alone would also pass for a pick stuck on one value. Each value must have
        // come up: 1 to 6 for Default, 0 and 1 for Chinese, 0 to 2 for Indian.
        for (int i = c.dressLow; i < c.dressHigh; ++i) EXPECT_TRUE(dressSeen[static_cast<size_t>(i)]) << c.theme << i;
    }
}

}  // namespace
