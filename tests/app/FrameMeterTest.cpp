// The window's frame-time report: percentiles by nearest rank, so one slow frame in a hundred shows
// at p99 and not at p95, and the report names every figure.
#include <gtest/gtest.h>

#include "app/FrameMeter.h"

using app::FrameMeter;

TEST(FrameMeter, PercentilesByNearestRank) {
    std::vector<double> hundred;
    // Ninety-nine samples are 0.016 and the last is 0.1, so the slow one holds rank 100 by itself.
    for (int i = 1; i <= 100; ++i) hundred.push_back(i == 100 ? 0.1 : 0.016);
    struct Case {
        std::vector<double> samples;
        double p, expected;
    };
    // The rank is p percent of the count, rounded up, in sorted order. Of three samples, 50 gives
    // 1.5 and so rank 2, which is 0.02; of a hundred, 99.5 gives rank 100, which is 0.1. No
    // samples give 0, and p 0 gives the smallest.
    const Case cases[] = {
        {{}, 50, 0},
        {{0.02}, 99, 0.02},
        {{0.03, 0.01, 0.02}, 50, 0.02},
        {{0.03, 0.01, 0.02}, 0, 0.01},
        {{0.03, 0.01, 0.02}, 100, 0.03},
        {hundred, 95, 0.016},
        {hundred, 99, 0.016},
        {hundred, 99.5, 0.1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FrameMeter::percentile(c.samples, c.p), c.expected) << c.samples.size() << " at " << c.p;
}

TEST(FrameMeter, ReportsRateAndEachTimesPercentiles) {
    FrameMeter meter;
    for (int i = 0; i < 99; ++i) meter.add(1.0 / 60, 0.004, 0.003);
    // The total is 99/60 + 0.05 = 1.70 s, and 100 frames in 1.70 s are 58.8 per second.
    meter.add(0.05, 0.045, 0.02);
    EXPECT_EQ(meter.frames(), 100u);
    std::string text = meter.report("aisle play");
    EXPECT_NE(text.find("aisle play: 100 frames drawn in 1.7 s (58.8 frames per second)"), std::string::npos) << text;
    EXPECT_NE(text.find("frame time p50 16.67 ms, p95 16.67 ms, p99 16.67 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("work before the wait p50 4.00 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("main thread's own time p50 3.00 ms, p95 3.00 ms, p99 3.00 ms"), std::string::npos) << text;
}
