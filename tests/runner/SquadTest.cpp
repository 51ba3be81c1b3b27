// The squad of followers and the roadside spectators as the gameplay scene builds them: the size
// asked for is clamped to the nine followers, a follower missing at the finish stays out of the
// line-up, the group glides back onto the bride after a stop, and the spectators keep a window of
// four around her, spaced and placed as the content asks, or none at all on a low tier.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "device/PerformanceSettings.h"
#include "engine/Animator.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "runner/SpawnSidePlayer.h"
#include "runner/SquadController.h"
#include "session/Game.h"
#include "tests/support/ShippedGame.h"

using namespace engine;

namespace {

// Launches the shipped game with a faked device and steps it frame by frame, so the followers and
// spectators are the ones its content sets up. The tests reach the squad and the bride through the
// game manager, call the squad's methods directly and then wait, because most results take time: a
// flag changes at once, while walking out, lining up and gliding back need many frames. The
// spectators depend on where the bride stands and on the performance tier, which follows from the
// memory given to the device.
constexpr float kFrame = 1.0f / 60.0f;

class SquadTest : public ::testing::Test {
protected:
    std::unique_ptr<app::Game> game;
    World* world = nullptr;
    GameManager* gm = nullptr;

    void launch(int memoryMB = 8192) {
        // The old game is destroyed before the next one is created, so two never exist side by
        // side, each with its own game manager.
        game.reset();
        app::GameOptions options = test_support::shippedGameOptions();
        // The memory size is set in the prepare hook, before the first frame, because the
        // spectators are already placed by the time launch returns.
        options.prepare = [memoryMB](World& w) {
            w.system<Platform>().fakeDevice()->profile.systemMemoryMB = memoryMB;
        };
        std::string error;
        game = app::Game::create(options, error);
        ASSERT_TRUE(game) << error;
        world = &game->world();
        frames(1);
        gm = GameManager::instane.get();
        ASSERT_NE(gm, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game->step(kFrame);
    }
    // Rounds to the nearest frame instead of cutting off, so 4.1 s gives 246 frames even if the
    // division lands slightly below.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }
    SquadController* squad() { return SquadController::of(gm); }
    Vec3 bride() { return gm->Player->transform().position(); }
};

TEST_F(SquadTest, TheContentHasNineFollowersWithDrummersTagged) {
    launch();
    ASSERT_TRUE(gm->haveSquad) << "the first level runs with a squad";
    SquadController* s = squad();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->SquadPlayers.size(), 9u);
    int drummers = 0;
    for (auto& p : s->SquadPlayers) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->object().parent(), &s->object()) << "the copies run under the squad object";
        EXPECT_NE(p->object().getComponent<Animator>(), nullptr) << p->object().name;
        EXPECT_GT(p->FinalPos.z, 300) << "every place is by the altar";
        drummers += p->object().tag() == "Drummer" ? 1 : 0;
    }
    EXPECT_EQ(drummers, 3);
    for (int i = 1; i <= 9; ++i)
        EXPECT_NE(world->system<Resources>().loadPrefab("RandomGuy/Char" + std::to_string(i)), nullptr) << i;
}

TEST_F(SquadTest, TheSizeAskedForIsClampedToTheFollowers) {
    launch();
    struct Case {
        int asked, following;
    };
    // The order matters, as each size starts from the one before: the group shrinks from 9 to 3 to
    // 0, a negative size counts as 0, and 5 then brings back followers that had already been
    // switched off.
    for (Case c : {Case{20, 9}, Case{9, 9}, Case{3, 3}, Case{0, 0}, Case{-1, 0}, Case{5, 5}}) {
        SCOPED_TRACE(c.asked);
        squad()->UpdateSquadCount(c.asked);
        EXPECT_EQ(squad()->followingCount(), c.following);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(squad()->SquadPlayers[static_cast<size_t>(i)]->canFollow, i < c.following);
        // The canFollow flags change at once, but a follower who leaves stays active while walking
        // out, so its object is checked only after this wait.
        seconds(4.1f);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(squad()->SquadPlayers[static_cast<size_t>(i)]->object().activeSelf(), i < c.following)
                << "walked out and gone: follower " << i;
    }
}

TEST_F(SquadTest, OnALevelWithoutASquadNothingHappens) {
    launch();
    SquadController* s = squad();
    gm->haveSquad = false;
    s->UpdateSquadCount(9);
    EXPECT_EQ(s->followingCount(), 4) << "the start's four stay as they were";
    s->GoToFinal();
    EXPECT_FALSE(s->SquadPlayers[0]->isFinished);
    s->ResetSquad();
    EXPECT_FALSE(s->object().activeSelf()) << "a reset on such a level hides the squad";
}

TEST_F(SquadTest, AFollowerOutOfTheGroupAtTheFinishIsFinishedButStaysAway) {
    launch();
    seconds(0.6f);
    // The level starts with four followers, so the ninth is out of the group and already inactive
    // by now.
    SquadPlayer* out = squad()->SquadPlayers[8].get();
    ASSERT_FALSE(out->object().activeSelf());
    Vec3 where = out->transform().position();
    squad()->GoToFinal();
    seconds(1.2f);
    EXPECT_TRUE(out->isFinished);
    EXPECT_FALSE(out->object().activeSelf());
    EXPECT_EQ(out->transform().position(), where);
    SquadPlayer* in = squad()->SquadPlayers[0].get();
    EXPECT_NEAR(distance(in->transform().position(), in->FinalPos), 0.0f, 1e-4f);
    // Asks for everyone after the finish, which would bring the ninth back and pull the first out
    // of line if finished followers still obeyed.
    squad()->UpdateSquadCount(9);
    EXPECT_FALSE(out->object().activeSelf()) << "a finished follower no longer joins the run";
    EXPECT_NEAR(distance(in->transform().position(), in->FinalPos), 0.0f, 1e-4f) << "nor leaves its place";
}

TEST_F(SquadTest, AfterAStopTheGroupGlidesBackOntoTheBrideInOneSecond) {
    launch();
    gm->CanMove = true;
    SquadController* s = squad();
    s->canFollow = false;
    // Sets the gap by hand. FollowAgain takes the offset from the two positions, so it starts at
    // -4 and shrinks evenly: -2 after half a second, 0 after a whole one. As it is measured from
    // the bride, the glide works while she runs on.
    s->transform().setPosition(bride() + Vec3{0, 0, -4});
    s->FollowAgain();
    EXPECT_EQ(s->offset, (Vec3{0, 0, -4}));
    seconds(0.5f);
    EXPECT_NEAR(s->offset.z, -2, 1e-3f);
    seconds(0.5f);
    EXPECT_NEAR(s->offset.z, 0, 1e-5f);
    // One more frame, so that the squad's position is set from the finished offset.
    frames(1);
    EXPECT_NEAR(distance(s->transform().position(), bride()), 0.0f, 1e-4f) << "back on her";
}

TEST_F(SquadTest, SpectatorsStandInAWindowOfFourAlongBothSides) {
    launch();
    auto* side = world->findObjectOfType<SpawnSidePlayer>();
    ASSERT_NE(side, nullptr);
    const auto& places = side->SpawningPositions;
    ASSERT_GT(places.size(), 10u);
    float finishZ = gm->FinishPoint->position().z;
    float previous = bride().z;
    for (size_t i = 0; i < places.size(); ++i) {
        Vec3 p = places[i];
        EXPECT_GE(std::fabs(p.x), 2.5f - 1e-4f) << i;
        EXPECT_LE(std::fabs(p.x), 2.8f + 1e-4f) << i;
        EXPECT_EQ(p.y, 0);
        EXPECT_LT(p.z, finishZ);
        if (i > 0) {
            float gap = p.z - previous;
            // The gaps are whole numbers, so they can be compared exactly. The distance from the
            // bride to the first spectator isn't checked.
            EXPECT_TRUE(gap == 5 || gap == 6 || gap == 7) << "gap " << gap << " at " << i;
        }
        previous = p.z;
    }
    EXPECT_EQ(side->count, 4);
    ASSERT_EQ(side->SpawnedGroups.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        Transform& t = side->SpawnedGroups[i]->transform();
        EXPECT_NEAR(distance(t.position(), places[i]), 0.0f, 1e-4f);
        float yaw = t.localEulerAngles().y;
        // Brings the angle into the signed range first: 220 reads as -140, the same turn towards
        // the other side.
        EXPECT_NEAR(std::fabs(yaw > 180 ? yaw - 360 : yaw), 140, 1e-2f);
    }

    // Passing the second spectator spawns the fifth ahead and removes the first behind her.
    Ref<Object> first = side->SpawnedGroups[0];
    // Just past the second place, so the window moves on by one, from places 0 to 3 to places 1 to
    // 4.
    gm->Player->transform().setPosition({0, 0, places[1].z + 0.1f});
    frames(1);
    EXPECT_FALSE(first);
    // Counts everyone spawned so far, including those removed; the number standing remains 4.
    EXPECT_EQ(side->count, 5);
    ASSERT_EQ(side->SpawnedGroups.size(), 4u);
    EXPECT_NEAR(distance(side->SpawnedGroups[3]->transform().position(), places[4]), 0.0f, 1e-4f);
}

TEST_F(SquadTest, ALowTierWorksOutThePlacesButSpawnsNobody) {
    launch(2048);
    auto* side = world->findObjectOfType<SpawnSidePlayer>();
    ASSERT_NE(side, nullptr);
    EXPECT_FALSE(PerformanceSettings::CurrentProfile.SpawnSidePlayers);
    EXPECT_GT(side->SpawningPositions.size(), 10u);
    EXPECT_EQ(side->count, 0);
    EXPECT_TRUE(side->SpawnedGroups.empty());
    EXPECT_TRUE(side->object().children().empty());
}

TEST_F(SquadTest, ASmallGapSettingIsReportedAndStillEnds) {
    launch();
    auto* side = world->findObjectOfType<SpawnSidePlayer>();
    ASSERT_NE(side, nullptr);
    // Counts only error lines that begin with this text, so other messages in the log don't
    // disturb the comparison.
    auto errors = [&] {
        size_t n = 0;
        for (auto& line : world->log().lines())
            n += line.level == LogLevel::Error && line.text.find("SpawnSidePlayer on \"SidePlayers\": diff") == 0;
        return n;
    };
    size_t reported = errors();
    for (int diff : {3, 1, -5}) {
        SCOPED_TRACE(diff);
        side->diff = diff;
        // Run again by hand with the new setting. It has to replace the earlier spectators, not
        // add to them.
        side->start();
        EXPECT_EQ(errors(), reported + 1) << "the object and its setting are named";
        reported = errors();
        float span = gm->FinishPoint->position().z - bride().z;
        // Gaps of 1 to 2 bound the number of places: over a span of 300 there can be at most 301
        // and must be at least 150. A gap of zero or less would never reach the finish.
        EXPECT_LE(side->SpawningPositions.size(), static_cast<size_t>(span) + 1) << "every gap is at least 1";
        EXPECT_GE(side->SpawningPositions.size(), static_cast<size_t>(span / 2)) << "and at most 2";
        EXPECT_EQ(side->SpawnedGroups.size(), 4u) << "the earlier spectators are gone, four new ones stand";
    }
}

}  // namespace
