// The played window's scene size under a software rasteriser: down a step when frames keep
// missing their pace, back up after a calm while, never below the smallest step, never swinging
// to and fro faster and faster.
#include "window/ScenePace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double kPaceBudget = 1.0 / 60;

// So many frames of this length, with this much work before the pacing wait (in ms).
struct PacePhase {
    int frames;
    double frameMs, workMs;
};

// Plays the phases after the warm-up (frames at pace) and returns the pace.
window::ScenePace playedPace(const std::vector<PacePhase>& phases) {
    window::ScenePace pace;
    for (int i = 0; i < window::ScenePace::kWarmUp; ++i) pace.add(kPaceBudget, 0.009, kPaceBudget);
    for (const PacePhase& p : phases)
        for (int i = 0; i < p.frames; ++i) pace.add(p.frameMs / 1000, p.workMs / 1000, kPaceBudget);
    return pace;
}

}  // namespace

TEST(ScenePace, StepsDownWhenFramesMissTheirPaceAndUpAfterACalmWhile) {
    const int judged = window::ScenePace::kWindow, wait = window::ScenePace::kFirstWaitUp;
    struct Case {
        const char* what;
        std::vector<PacePhase> phases;
        float scale;
        int changes;
    };
    const Case cases[] = {
        {"at pace, however busy", {{3000, 16.7, 15.5}}, 1.0f, 0},
        {"one slow frame in a window is a stutter, not a miss", {{judged * 20, 16.7, 9}, {1, 250, 240}}, 1.0f, 0},
        {"a third of a window late: one step", {{judged - 10, 16.7, 15}, {10, 25, 24}}, 0.85f, 1},
        {"a fifth of a window late: none", {{judged - 6, 16.7, 15}, {6, 25, 24}}, 1.0f, 0},
        {"late on and on: down to the smallest and no further", {{judged * 40, 30, 29}}, 0.5f, 4},
        {"late, then busy but at pace: stays down", {{judged, 30, 29}, {wait * 4, 16.7, 14}}, 0.85f, 1},
        {"late, then calm: back up", {{judged, 30, 29}, {wait, 16.7, 7}}, 1.0f, 2},
        {"calm but one frame short of the wait: not yet", {{judged, 30, 29}, {wait - 1, 16.7, 7}}, 0.85f, 1},
    };
    for (const Case& c : cases) {
        window::ScenePace pace = playedPace(c.phases);
        EXPECT_FLOAT_EQ(pace.scale(), c.scale) << c.what;
        EXPECT_EQ(pace.changes(), c.changes) << c.what;
    }
}

TEST(ScenePace, TheWarmUpIsNotJudged) {
    window::ScenePace pace;
    for (int i = 0; i < window::ScenePace::kWarmUp; ++i) EXPECT_FALSE(pace.add(0.2, 0.2, kPaceBudget));
    EXPECT_EQ(pace.changes(), 0);
    bool changed = false;
    for (int i = 0; i < window::ScenePace::kWindow; ++i) changed = pace.add(0.2, 0.2, kPaceBudget) || changed;
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(pace.scale(), 0.85f);
}

// A machine that holds the smaller size with room to spare but misses at the larger one: each
// step up that does not hold makes the next one wait twice as long (up to a minute), so the size
// changes ever more rarely; one that holds leaves the wait as it was.
TEST(ScenePace, AStepUpThatDoesNotHoldWaitsLongerNextTime) {
    window::ScenePace pace;
    for (int i = 0; i < window::ScenePace::kWarmUp; ++i) pace.add(kPaceBudget, 0.009, kPaceBudget);
    // Late at full size until it steps down, then calm at the smaller size until it steps up: the
    // frames the step up took.
    auto round = [&pace] {
        while (pace.scale() == 1.0f) pace.add(0.025, 0.024, kPaceBudget);
        int frames = 0;
        for (; pace.scale() < 1.0f; ++frames) pace.add(kPaceBudget, 0.007, kPaceBudget);
        return frames;
    };
    std::vector<int> waits{round(), round()};
    for (int i = 0; i < window::ScenePace::kHeld; ++i) pace.add(kPaceBudget, 0.012, kPaceBudget);  // this one holds
    for (int i = 0; i < 6; ++i) waits.push_back(round());
    const std::vector<int> expected{180, 360, 360, 720, 1440, 2880, 3600, 3600};
    EXPECT_EQ(waits, expected);
}

TEST(ScenePace, PixelLimitIsTheSceneShrunkByTheShareSquared) {
    window::ScenePace pace;
    EXPECT_EQ(pace.pixelLimit(540, 960), 0);  // full size: no limit
    for (int i = 0; i < window::ScenePace::kWarmUp + window::ScenePace::kWindow * 40; ++i)
        pace.add(0.03, 0.03, kPaceBudget);
    ASSERT_FLOAT_EQ(pace.scale(), 0.5f);
    EXPECT_EQ(pace.pixelLimit(540, 960), 270 * 480);
    EXPECT_EQ(pace.pixelLimit(270, 480), 135 * 240);  // a lower tier's surface shrinks further
    EXPECT_EQ(window::ScenePace::pixelLimit(540, 960, 0.75f), 405 * 720);
    EXPECT_EQ(window::ScenePace::pixelLimit(540, 960, 1.0f), 0);
}
