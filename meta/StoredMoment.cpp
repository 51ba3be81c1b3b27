/*
 * Turns a local date-time into text and back: write subtracts the UTC offset and sets the flag,
 * read undoes both and rejects what does not fit.
 */
#include "meta/StoredMoment.h"

#include <charconv>

using engine::DateTime;

namespace {

constexpr uint64_t kLocalFlag = 0x8000'0000'0000'0000ULL;
constexpr uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFULL;
// A UTC moment just before year 1 (possible for a local time east of Greenwich) wraps below this.
constexpr int64_t kTicksCeiling = 0x4000'0000'0000'0000LL;
// The longest text: "-9223372036854775808".
constexpr size_t kMaxTextLength = 20;

}  // namespace

namespace StoredMoment {

std::string write(const DateTime& local, int64_t utcOffsetTicks) {
    int64_t ticks = local.ticks - utcOffsetTicks;
    // Local tick 0 at one hour east gives -36,000,000,000; adding the ceiling keeps the flag bits
    // clear.
    if (ticks < 0) ticks += kTicksCeiling;
    uint64_t bits = static_cast<uint64_t>(ticks) | kLocalFlag;
    return std::to_string(static_cast<int64_t>(bits));
}

std::optional<DateTime> read(std::string_view text, int64_t utcOffsetTicks) {
    if (text.empty() || text.size() > kMaxTextLength) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first foreign character, so "12x" would pass as 12 without the end
    // check.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    uint64_t bits = static_cast<uint64_t>(value);
    int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
    if (bits & kLocalFlag) {
        // Real dates lie far below the ceiling, so a count within its last day is a wrapped
        // negative.
        if (ticks > kTicksCeiling - DateTime::kTicksPerDay) ticks -= kTicksCeiling;
        ticks += utcOffsetTicks;
    }
    if (ticks < 0 || ticks > DateTime::kMaxTicks) return std::nullopt;
    return DateTime::fromTicks(ticks);
}

}  // namespace StoredMoment
