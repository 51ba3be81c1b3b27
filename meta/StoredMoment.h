// How a countdown keeps its start moment in the store so that it runs on while the game is
// closed: the decimal text of a signed 64-bit date-time, the UTC tick count with the "local" kind
// flag in the top bits (such texts read as negative numbers).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Device.h"

namespace StoredMoment {

// `utcOffsetTicks` is local time minus UTC.
std::string write(const engine::DateTime& local, int64_t utcOffsetTicks);
// Nothing for a text that is not a whole 64-bit number, or whose moment lies outside the years
// 1..9999. Texts without the local flag are taken as they stand, unconverted.
std::optional<engine::DateTime> read(std::string_view text, int64_t utcOffsetTicks);

}  // namespace StoredMoment
