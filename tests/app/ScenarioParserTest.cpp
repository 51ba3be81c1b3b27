// Clock texts of scenario files, read without regular expressions: every well-formed text gives
// its exact time or change, and no text, however long or odd, throws, overflows or recurses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/ScenarioParser.h"

using namespace engine;

namespace {

// Expected times are built from whole ticks, so the comparisons are exact and no rounding of
// fractions can hide an error.
constexpr int64_t kSecond = DateTime::kTicksPerSecond;

// An empty value means that the text must be refused.
struct RelativeCase {
    std::string text;
    std::optional<int64_t> ticks;
};

TEST(ScenarioClockTest, RelativeChangesAddTheirPartsOrAreRefused) {
    // Each part is digits, an optional fraction and a unit, and the parts add up: +1d2h is 86400 +
    // 7200 seconds. A fraction may have seven digits, since 0.0000001 s is one tick, but eight are
    // refused. Fifteen nines of milliseconds are over eleven million days, so that text fails on
    // range.
    const RelativeCase cases[] = {
        {"+8h", 8 * 3600 * kSecond},
        {"-30m", -30 * 60 * kSecond},
        {"+1d2h", (86400 + 7200) * kSecond},
        {"+1.5s", kSecond * 3 / 2},
        {"+250ms", 250 * DateTime::kTicksPerMillisecond},
        {"+1m1ms", 60 * kSecond + DateTime::kTicksPerMillisecond},
        {"+0.0000001s", 1},
        {"+3652058d", 3652058 * DateTime::kTicksPerDay},  // just within the clock's whole range
        {"+3652059d", std::nullopt},                      // past it
        {"+" + std::string(15, '9') + "ms", std::nullopt},
        {"+" + std::string(16, '1') + "s", std::nullopt},  // too many digits for one part
        {"+" + std::string(400, '9') + "s", std::nullopt},
        {"+1." + std::string(8, '5') + "s", std::nullopt},
        {"+8", std::nullopt},
        {"8h", std::nullopt},
        {"+h", std::nullopt},
        {"+1.h", std::nullopt},
        {"+.5h", std::nullopt},
        {"+1hh", std::nullopt},
        {"+1 h", std::nullopt},
        {"+1w", std::nullopt},
        {"+-1h", std::nullopt},
        {"+", std::nullopt},
    };
    // The label is cut to 40 characters, which keeps a failure readable for the texts with
    // hundreds of digits.
    for (const RelativeCase& c : cases) EXPECT_EQ(app::parseRelativeClock(c.text), c.ticks) << c.text.substr(0, 40);
}

TEST(ScenarioClockTest, ThousandsOfRepeatedPartsAreReadInOnePass) {
    // Twenty thousand parts of one second each would exhaust a parser that calls itself for every
    // part.
    std::string text = "+";
    for (int i = 0; i < 20000; ++i) text += "1s";
    EXPECT_EQ(app::parseRelativeClock(text), 20000 * kSecond);
    // One bad character at the very end refuses the whole text; the sum of the good parts before
    // it is not returned.
    EXPECT_EQ(app::parseRelativeClock(text + "x"), std::nullopt);
}

TEST(ScenarioClockTest, AbsoluteTimesNeedEveryFieldAndARealDate) {
    struct Case {
        std::string text;
        std::optional<std::string> shown;  // DateTime::toString, plus milliseconds
    };
    // The date and time may be joined by T or a blank, and the seconds may be left out. A fraction
    // has one to three digits and is read as a decimal, so .5 is 500 ms and .25 is 250 ms. A day
    // the month does not have, hour 24 and single-digit months are refused.
    const Case cases[] = {
        {"2026-12-23T08:00:00", "2026-12-23 08:00:00.0"},
        {"2026-12-23 08:00", "2026-12-23 08:00:00.0"},
        {"2024-02-29T23:59:59.5", "2024-02-29 23:59:59.500"},
        {"2024-02-29T23:59:59.25", "2024-02-29 23:59:59.250"},
        {"2024-02-29T23:59:59.125", "2024-02-29 23:59:59.125"},
        {"2026-02-30T08:00:00", std::nullopt},
        {"2026-12-23T24:00:00", std::nullopt},
        {"2026-12-23T08:00:00.1234", std::nullopt},
        {"2026-12-23T08:00:00.", std::nullopt},
        {"2026-12-23T08:00:", std::nullopt},
        {"2026-12-23X08:00:00", std::nullopt},
        {"2026-1-23T08:00:00", std::nullopt},
        {"23 Dec 2026", std::nullopt},
        {"+2026-12-23T08:00", std::nullopt},
        {"", std::nullopt},
        {std::string(5000, '2'), std::nullopt},
    };
    for (const Case& c : cases) {
        auto t = app::parseAbsoluteClock(c.text);
        std::optional<std::string> shown;
        // Milliseconds are appended as a plain count, so half a second shows as .500. A refused
        // text leaves shown empty, and one comparison then covers both outcomes.
        if (t) shown = t->toString() + "." + std::to_string(t->millisecond);
        if (shown && t->millisecond == 0) shown = t->toString() + ".0";
        EXPECT_EQ(shown, c.shown) << c.text.substr(0, 40);
    }
}

}  // namespace
