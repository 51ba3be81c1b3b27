// The clock texts of a scenario (docs/scenarios.md), an absolute date and time or a change of the
// clock, read by hand with bounded number parsing: no regular expression, no unbounded recursion,
// no throwing conversion, whatever the text.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/ScenarioParser.h"

using namespace engine;

namespace app {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly `count` digits at `at` as a number; nothing when they are not all there.
std::optional<int> fixedDigits(const std::string& text, size_t at, size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The most digits a number in a clock change may have before and after its point: enough for the
// whole range of the clock in milliseconds, and far too few to overflow anything.
constexpr size_t kMaxWholeDigits = 15;
constexpr size_t kMaxFractionDigits = 7;

}  // namespace

std::optional<DateTime> parseAbsoluteClock(const std::string& text) {
    // YYYY-MM-DD, 'T' or ' ', HH:MM, then optionally :SS and optionally .m, .mm or .mmm.
    if (text.size() < 16 || text.size() > 23) return std::nullopt;
    auto year = fixedDigits(text, 0, 4), month = fixedDigits(text, 5, 2), day = fixedDigits(text, 8, 2);
    auto hour = fixedDigits(text, 11, 2), minute = fixedDigits(text, 14, 2);
    if (!year || !month || !day || !hour || !minute || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':')
        return std::nullopt;
    int second = 0, millisecond = 0;
    if (text.size() > 16) {
        auto s = fixedDigits(text, 17, 2);
        if (text[16] != ':' || !s) return std::nullopt;
        second = *s;
        if (text.size() > 19) {
            size_t digits = text.size() - 20;
            if (text[19] != '.' || digits < 1 || digits > 3) return std::nullopt;
            auto ms = fixedDigits(text, 20, digits);
            if (!ms) return std::nullopt;
            millisecond = *ms * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
        }
    }
    return DateTime::make(*year, *month, *day, *hour, *minute, second, millisecond);
}

std::optional<int64_t> parseRelativeClock(const std::string& text) {
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const double limit = static_cast<double>(DateTime::kMaxTicks);
    double ticks = 0;
    size_t at = 1;
    while (at < text.size()) {
        // A number: digits, optionally a point and more digits, each run bounded.
        size_t start = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        size_t whole = at - start;
        if (whole == 0 || whole > kMaxWholeDigits) return std::nullopt;
        if (at < text.size() && text[at] == '.') {
            size_t fractionStart = ++at;
            while (at < text.size() && isDigit(text[at])) ++at;
            size_t fraction = at - fractionStart;
            if (fraction == 0 || fraction > kMaxFractionDigits) return std::nullopt;
        }
        double value = 0;
        auto [end, ec] = std::from_chars(text.data() + start, text.data() + at, value);
        if (ec != std::errc() || end != text.data() + at) return std::nullopt;
        // Its unit: ms, d, h, m or s ("ms" before "m").
        double perUnit = 0;
        if (text.compare(at, 2, "ms") == 0) {
            perUnit = static_cast<double>(DateTime::kTicksPerMillisecond);
            at += 2;
        } else if (at < text.size()) {
            switch (text[at]) {
                case 'd':
                    perUnit = static_cast<double>(DateTime::kTicksPerDay);
                    break;
                case 'h':
                    perUnit = 3600.0 * DateTime::kTicksPerSecond;
                    break;
                case 'm':
                    perUnit = 60.0 * DateTime::kTicksPerSecond;
                    break;
                case 's':
                    perUnit = static_cast<double>(DateTime::kTicksPerSecond);
                    break;
                default:
                    return std::nullopt;
            }
            ++at;
        } else {
            return std::nullopt;
        }
        ticks += value * perUnit;
        // Each part only adds, so once past the clock's range the change can only be refused.
        if (ticks > limit) return std::nullopt;
    }
    int64_t n = std::llround(ticks);
    if (n > DateTime::kMaxTicks) return std::nullopt;  // the double comparison above rounds
    return text[0] == '-' ? -n : n;
}

}  // namespace app
