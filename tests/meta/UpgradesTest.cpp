// The upgrades on small code-built scenes: a diamond purchase of the generic upgrade list, which
// must be covered by the balance, and the bad-pick sound that ends the bride's perfume effect.
#include <gtest/gtest.h>

#include <string>

#include "device/SoundManager.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "meta/Upgrading.h"
#include "meta/UpgradingCards_Obj.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Checks two effects that reach across components: a purchase that changes balance, stored level
// and label together, and a sound that stops particles. Each test builds its objects inside a
// construction block, then changes stored values or plays sounds and reads the results from the
// components. The cards are found through the level controller, so the scene needs one that names
// them.
class UpgradesTest : public SessionTest {
protected:
    void SetUp() override { startSession(3); }
};

TEST_F(UpgradesTest, DiamondPurchaseNeedsTheWholePrice) {
    struct Case {
        int coins, level;
        bool bought;
        int coinsAfter, levelAfter;
    };
    // The price is 30 times the level: 29 is one short at level 1, 30 is just enough, and level 3
    // costs 90, which leaves 10 of 100.
    const Case cases[] = {
        {29, 1, false, 29, 1},
        {30, 1, true, 0, 2},
        {100, 3, true, 10, 4},
        {0, 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + " coins at level " + std::to_string(c.level));
        startSession(3);
        world->beginConstruction();
        auto* list = world->createObject("Upgrades")->addComponent<Upgrading>();
        Text* label = world->createObject("Lvl")->addComponent<Text>();
        list->UpgradeButtons.resize(1);
        list->UpgradeButtons[0].Name = "Speed";
        list->UpgradeButtons[0].lvl = label;
        world->endConstruction();
        GameData::Coins(c.coins);
        // Level 1 is what an entry without a stored value reports, so that case leaves the key
        // unset. The key is built from the entry's name.
        if (c.level != 1) GameData::Store().setInt("UpgradeSpeed", c.level);
        UpgradeThing& entry = list->UpgradeButtons[0];
        EXPECT_EQ(entry.UpgradeForCoins(), c.level * 30);
        // A refused purchase must change neither the balance nor the level.
        EXPECT_EQ(entry.BuyWithCoins(), c.bought);
        EXPECT_EQ(GameData::Coins(), c.coinsAfter);
        EXPECT_EQ(entry.currentLvl(), c.levelAfter);
        // The list shows the level when enabled, and again after a purchase.
        EXPECT_EQ(label->text, "Lvl." + std::to_string(c.levelAfter));
    }
}

TEST_F(UpgradesTest, BadPickSoundEndsOnlyTheControllersPerfume) {
    world->beginConstruction();
    auto* gm = world->createObject("GameManager")->addComponent<GameManager>();
    auto* sound = world->createObject("Sound")->addComponent<SoundManager>();
    auto cards = [&](const char* name) {
        Object* o = world->createObject(name);
        auto* c = o->addComponent<UpgradingCards_Obj>();
        auto* mist = world->createObject("Mist", o)->addComponent<ParticleSystem>();
        c->PerfumeParticles.push_back(mist);
        return c;
    };
    UpgradingCards_Obj* own = cards("Cards");
    UpgradingCards_Obj* other = cards("OtherCards");
    // The controller names just the first cards; the second set shows that the sound does not stop
    // perfume across the whole scene.
    gm->_UpgradingCards_Obj = &own->object();
    world->endConstruction();
    world->step(0.02f);
    for (auto* c : {own, other}) c->PerfumeParticles[0]->play();

    // A good pick comes first, so that a stop on any sound would be noticed.
    sound->PlayOnShot(SoundType::PickGoodObj);
    EXPECT_TRUE(own->PerfumeParticles[0]->isPlaying()) << "only the bad pick";
    sound->PlayOnShot(SoundType::PickBadObj);
    EXPECT_FALSE(own->PerfumeParticles[0]->isPlaying());
    EXPECT_TRUE(other->PerfumeParticles[0]->isPlaying()) << "cards the controller does not name keep theirs";
}

}  // namespace
