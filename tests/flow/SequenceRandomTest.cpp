// The no-repeat draw the track generation uses: every entry once a round, in a drawn order.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/Random.h"
#include "flow/SequenceRandom.h"

using namespace engine;

namespace {

// One object is drawn from for three rounds without a second InitilizeRandom(), so it has to
// refill itself.
TEST(SequenceRandom, EveryEntryOnceARoundThenANewRound) {
    Random random(3);
    SequenceRandom s;
    s.InitilizeRandom(4);
    for (int round = 0; round < 3; ++round) {
        std::multiset<int> drawn;
        for (int i = 0; i < 4; ++i) drawn.insert(s.getSequenceRandom(random));
        EXPECT_EQ(drawn, (std::multiset<int>{0, 1, 2, 3})) << "round " << round;
        // The fourth draw uses up the pool and does not refill it; that is left to the first draw
        // of the next round.
        EXPECT_TRUE(s.Rand.empty());
    }
    EXPECT_EQ(s.initlength, 4);

    std::set<std::vector<int>> orders;
    // Four entries have 24 possible orders, so more than five over twenty seeds rules out a fixed
    // one.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Random r(seed);
        SequenceRandom t;
        t.InitilizeRandom(4);
        std::vector<int> order;
        for (int i = 0; i < 4; ++i) order.push_back(t.getSequenceRandom(r));
        orders.insert(order);
    }
    EXPECT_GT(orders.size(), 5u) << "the order is drawn";
}

// Never initialised and initialised with length 0 are different states, yet both answer -1, which
// is no valid index.
TEST(SequenceRandom, EmptySequenceDrawsNothing) {
    Random random(1);
    SequenceRandom never;
    EXPECT_FALSE(never.initialised());
    EXPECT_EQ(never.getSequenceRandom(random), -1);
    SequenceRandom empty;
    empty.InitilizeRandom(0);
    EXPECT_TRUE(empty.initialised());
    EXPECT_EQ(empty.getSequenceRandom(random), -1);
}

}  // namespace
