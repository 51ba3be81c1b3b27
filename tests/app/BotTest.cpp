// The headless bot reading a small code-built track: which lane it steers for when gates stand
// before a shape-testing obstacle, and that an item level with the bride still counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "runner/BreakableGlass.h"
#include "runner/Pickable.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

struct Item {
    PickableType type;
    float x, z, score;
};

class BotTest : public SessionTest {
protected:
    GameManager* gm = nullptr;
    PlayerMovement* runner = nullptr;

    void SetUp() override {
        startSession(1);
        ASSERT_TRUE(world->system<UISystem>().setScreenSize(1080, 1920));
        world->beginConstruction();
        gm = world->createObject("GameManager")->addComponent<GameManager>();
        Object* bride = world->createObject("Runner");
        runner = bride->addComponent<PlayerMovement>();
        gm->Player = runner;
        world->endConstruction();
        gm->CanMove = true;
    }
    void TearDown() override { endSession(); }

    void place(const Item& item) {
        Object* o = world->createObject("Item");
        o->transform().setPosition({item.x, 1, item.z});
        auto* p = o->addComponent<Pickable>();
        p->PickType = item.type;
        p->Score = item.score;
        p->ShowParticles = false;
        auto* box = o->addComponent<BoxCollider>();
        box->isTrigger = true;
        bool gate = item.type == PickableType::Fit || item.type == PickableType::Fat;
        box->size = gate ? Vec3{1.4f, 2, 0.4f} : Vec3{0.4f, 1, 0.4f};
    }
    void glass(float z, bool wall) {
        Object* o = world->createObject("Glass");
        o->transform().setPosition({0, 0, z});
        auto* box = o->addComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {3, 2, 0.4f};
        o->addComponent<BreakableGlass>()->IsWall = wall;
    }
    float target() {
        app::Bot bot(*world, app::BotKind::Greedy);
        bot.frame();  // puts the finger down
        bot.frame();
        return bot.targetX();
    }
};

TEST_F(BotTest, GatesAreWorthWhatTheNextObstacleAsksOfHerShape) {
    // Three gates in a row at z 8: the middle one and the two sides are of opposite kinds.
    struct Case {
        const char* name;
        float fat;
        bool wallAhead;  // glass wall, else glass floor
        PickableType middle, sides;
        float lo, hi;  // where the bot should steer
    };
    const Case cases[] = {
        {"wall: the fat gate in the middle", 0.5f, true, PickableType::Fat, PickableType::Fit, -0.2f, 0.2f},
        {"wall: a slim bride keeps off the fit sides", 0.3f, true, PickableType::Fat, PickableType::Fit, -0.2f, 0.2f},
        {"floor: a heavy bride takes a fit side", 1.0f, false, PickableType::Fat, PickableType::Fit, 0.8f, 1.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        runner->FatLevel = c.fat;
        auto score = [](PickableType t) { return t == PickableType::Fit ? 6.0f : -6.0f; };
        place({c.middle, 0, 8, score(c.middle)});
        place({c.sides, -1.15f, 8, score(c.sides)});
        place({c.sides, 1.15f, 8, score(c.sides)});
        glass(12, c.wallAhead);
        // A good dress on the right pulls the other way; the obstacle matters more.
        place({PickableType::Dress, 0.75f, 6, 2});
        float x = std::fabs(target());
        EXPECT_GE(x, c.lo);
        EXPECT_LE(x, c.hi);
    }
}

TEST_F(BotTest, AnItemLevelWithHerStillCounts) {
    place({PickableType::hurrdle, 0, 0.1f, -1});
    EXPECT_GT(std::fabs(target()), 0.5f) << "steers off a hurdle her capsule is already touching";
}

TEST_F(BotTest, KeepsInsideTheLaneAGateConfinesHerTo) {
    runner->minWidth = 0.5f;
    runner->maxWidth = 1.8f;
    place({PickableType::Dress, -0.75f, 5, 3});
    float x = target();
    EXPECT_GE(x, 0.5f);
    EXPECT_LE(x, 1.4f);
}

}  // namespace
