// The chest box on a small code-built panel: keys spent one chest at a time, the pay-out of the
// running total when the last key goes, the video refill, the automatic close after the third
// pay-out, and taps that must change nothing (no keys, an opened chest, a chest that is not there).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/ChestBoxController.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

class ChestBoxTest : public SessionTest {
protected:
    Object* panel = nullptr;
    ChestBoxController* chest = nullptr;
    std::vector<Object*> chests, keyIcons;
    std::vector<Text*> labels;
    Text* panelKeys = nullptr;

    // `labelCount` price labels: the panel fills nine and must leave any others alone.
    void build(int labelCount = 9) {
        startSession(5);
        world->beginConstruction();
        panel = world->createObject("ChestBox");
        panel->setActive(false);
        chest = panel->addComponent<ChestBoxController>();
        for (int i = 0; i < 9; ++i) {
            Object* c = world->createObject("Chest" + std::to_string(i), panel);
            c->addComponent<Button>();
            chests.push_back(c);
            chest->AllBoxes.push_back(c);
        }
        for (int i = 0; i < labelCount; ++i) {
            Text* t = world->createObject("Price" + std::to_string(i), panel)->addComponent<Text>();
            t->text = "unset";
            labels.push_back(t);
            chest->PriceTxt.push_back(t);
        }
        for (int i = 0; i < 3; ++i) {
            keyIcons.push_back(world->createObject("Key" + std::to_string(i), panel));
            chest->AllKeys.push_back(keyIcons.back());
        }
        panelKeys = world->createObject("KeyCount", panel)->addComponent<Text>();
        panelKeys->text = "0/3";
        chest->KeyTxt2 = panelKeys;
        chest->ClaimBtn = world->createObject("ClaimBtn", panel);
        chest->CloseBtn = world->createObject("CloseBtn", panel);
        chest->CloseBtn->setActive(false);
        world->endConstruction();
    }
    void open(std::vector<int> prices) {
        GameData::Store().setInt("KeyVal", 3);
        panel->setActive(true);
        chest->DiamondPrice = std::move(prices);
    }
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.01f)); i < n; ++i) world->step(0.01f);
    }
    int keys() { return GameData::Store().getInt("KeyVal", 0); }
    int shownKeys() {
        int n = 0;
        for (Object* k : keyIcons) n += k->activeSelf();
        return n;
    }
    int vibrations() { return static_cast<int>(world->system<Platform>().events().count("vibrate")); }
};

TEST_F(ChestBoxTest, EachPayOutAddsTheRunningTotalOfEveryChestOpenedOnThePanel) {
    build();
    GameData::Coins(100);
    open({10, 20, 5, 7, 8, 9, 1, 2, 3});
    EXPECT_EQ(panelKeys->text, "3/3");  // the keys held, not the label's designed text
    struct Round {
        int chests[3];
        int coinsAfter;
    };
    // 35, then 35 + 24 = 59, then 59 + 6 = 65.
    const Round rounds[] = {{{0, 1, 2}, 135}, {{3, 4, 5}, 194}, {{6, 7, 8}, 259}};
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.coinsAfter);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(shownKeys(), 3 - k);
            chest->ChestClick(round.chests[k]);
            EXPECT_EQ(keys(), 2 - k);
            EXPECT_EQ(panelKeys->text, std::to_string(2 - k) + "/3");
            EXPECT_FALSE(chests[round.chests[k]]->getComponent<Button>()->interactable);
        }
        EXPECT_EQ(GameData::Coins(), round.coinsAfter);
        EXPECT_EQ(shownKeys(), 0);
        run(2.1f);
        if (&round != &rounds[2]) {
            EXPECT_TRUE(chest->CloseBtn->activeSelf());
            EXPECT_NEAR(chest->ClaimBtn->transform().localScale().x, 0.8f, 1e-4);
            chest->Claim_RewardSuccess();
            EXPECT_EQ(keys(), 3);
            EXPECT_EQ(shownKeys(), 3);
            EXPECT_EQ(panelKeys->text, "3/3");
            EXPECT_EQ(chest->ClaimBtn->transform().localScale().x, 0.0f);
        }
    }
    EXPECT_EQ(chest->counter, 3);
    EXPECT_TRUE(panel->activeSelf());
    run(3.0f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(chest->CloseBtn->activeSelf());
}

TEST_F(ChestBoxTest, TapsThatOpenNothingSpendNoKey) {
    build();
    open({10, 20, 5, 7, 8, 9, 1, 2, 3});
    chest->ChestClick(4);
    int vibrated = vibrations();
    for (int i : {4, 9, -1, 1000}) {  // opened already, then chests the panel does not have
        chest->ChestClick(i);
        EXPECT_EQ(keys(), 2) << i;
    }
    EXPECT_EQ(vibrations(), vibrated);
    EXPECT_EQ(chest->TotalDIamonds, 8);
    EXPECT_TRUE(world->log().contains("no chest 9"));
    GameData::Store().setInt("KeyVal", 0);
    int coins = GameData::Coins();
    chest->ChestClick(0);  // no keys: only the buzz
    EXPECT_EQ(vibrations(), vibrated + 1);
    EXPECT_EQ(GameData::Coins(), coins);
    EXPECT_TRUE(chests[0]->getComponent<Button>()->interactable);
    EXPECT_EQ(chest->TotalDIamonds, 8);
}

TEST_F(ChestBoxTest, PricesAreRedrawnOnEachShowingAndOnlyNineLabelsAreFilled) {
    build(11);
    open({});
    ASSERT_EQ(chest->DiamondPrice.size(), 0u);  // replaced by the test after the draw
    panel->setActive(false);
    panel->setActive(true);
    ASSERT_EQ(chest->DiamondPrice.size(), 9u);
    for (int j = 0; j < 9; ++j) {
        EXPECT_GE(chest->DiamondPrice[j], 5);
        EXPECT_LT(chest->DiamondPrice[j], 30);
        EXPECT_EQ(labels[j]->text, "+" + std::to_string(chest->DiamondPrice[j]));
    }
    EXPECT_EQ(labels[9]->text, "unset");
    EXPECT_EQ(labels[10]->text, "unset");
    EXPECT_EQ(chest->BoxesAnim.size(), 9u);
    chest->ChestClick(2);
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_EQ(chest->BoxesAnim.size(), 8u);  // each closed chest once; the opened one no more
}

}  // namespace
