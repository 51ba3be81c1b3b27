// The countdowns' stored start moments and their time labels: the 64-bit local-time text written
// and read back exactly, across time zones and at the edge of year 1, and every unreadable text
// refused instead of read as some other moment.
#include <gtest/gtest.h>

#include <string>

#include "engine/Device.h"
#include "meta/Countdown.h"
#include "meta/StoredMoment.h"

using engine::DateTime;

namespace {

constexpr int64_t kHour = 3600 * DateTime::kTicksPerSecond;

TEST(StoredMomentTest, LocalTimesAreWrittenAsFlaggedUtcTicksAndReadBackExactly) {
    struct Case {
        DateTime local;
        int64_t offset;
        std::string text;
    };
    const DateTime eight = *DateTime::make(2026, 12, 23, 8, 0, 0);
    const Case cases[] = {
        {eight, 0, "-8584035940854775808"},
        // The same instant seen an hour east and five hours west of Greenwich.
        {*DateTime::make(2026, 12, 23, 9, 0, 0), kHour, "-8584035940854775808"},
        {*DateTime::make(2026, 12, 23, 3, 0, 0), -5 * kHour, "-8584035940854775808"},
        {eight.addTicks(1), 0, "-8584035940854775807"},
        {*DateTime::make(1922, 3, 1), 0, "-8617112740854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local.toString() + " at offset " + std::to_string(c.offset / kHour) + " h");
        EXPECT_EQ(StoredMoment::write(c.local, c.offset), c.text);
        auto back = StoredMoment::read(c.text, c.offset);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->ticks, c.local.ticks);
    }
}

TEST(StoredMomentTest, MomentsNearYearOneWrapAndComeBack) {
    // East of Greenwich the first half hour of year 1 lies before year 1 in UTC.
    DateTime early = *DateTime::make(1, 1, 1, 0, 30, 0);
    std::string text = StoredMoment::write(early, kHour);
    auto back = StoredMoment::read(text, kHour);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ticks, early.ticks);
    DateTime last = DateTime::fromTicks(DateTime::kMaxTicks);
    back = StoredMoment::read(StoredMoment::write(last, 0), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ticks, DateTime::kMaxTicks);
}

TEST(StoredMomentTest, TextsWithoutTheLocalFlagAreTakenAsTheyStand) {
    auto t = StoredMoment::read("639336096000000000", 3 * kHour);  // unspecified kind
    ASSERT_TRUE(t);
    EXPECT_EQ(t->toString(), "2026-12-23 08:00:00");
    t = StoredMoment::read("5251022114427387904", 3 * kHour);  // UTC kind: bit 62 set
    ASSERT_TRUE(t);
    EXPECT_EQ(t->toString(), "2026-12-23 08:00:00");
}

TEST(StoredMomentTest, UnreadableTextsAreRefused) {
    const char* texts[] = {
        "",
        " -8584035940854775808",
        "-8584035940854775808 ",
        "+639336096000000000",
        "12a",
        "0x10",
        "-",
        "1e9",
        "92233720368547758070",
        "9223372036854775808",
        "-9223372036854775809",
        "-1",                   // the local flag with ticks just before year 1
        "3155378976000000000",  // unflagged, past 9999-12-31
        "000000000000000000000000000001",
    };
    for (const char* text : texts) EXPECT_FALSE(StoredMoment::read(text, 0)) << '"' << text << '"';
}

TEST(CountdownTest, TimeFormatPrintsTwoDigitsAtLeastForEachPart) {
    const std::pair<int, const char*> cases[] = {{0, "00:00:00"},       {59, "00:00:59"},    {3600, "01:00:00"},
                                                 {28799, "07:59:59"},   {86399, "23:59:59"}, {360000, "100:00:00"},
                                                 {3599999, "999:59:59"}};
    for (auto [t, text] : cases) EXPECT_EQ(Countdown::TimeFormat(t), text) << t;
}

}  // namespace
