// Instants as text: the four formatting functions' patterns at an optional fixed offset from UTC, and the
// text forms time_parse reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sql/extensions/time/time_value.hpp"

namespace quorl::core {

enum class TimeTextForm : std::uint8_t {
  Iso,       // "%FT%TZ", "%FT%T%.9fZ", or with the offset as "%:z" in place of Z
  DateTime,  // "%F %T"
  Date,      // "%F"
  Time,      // "%T"
};

// The instant's wall-clock reading at `offset_seconds` east of UTC, written in the form. The offset must
// lie within +-86,399 seconds (InvalidDatetimeFormat).
TimeResult<std::string> format_time(const NaiveDateTime& t, std::int64_t offset_seconds, TimeTextForm form);

// An RFC 3339 date-time (its offset applied), "%Y-%m-%d %H:%M:%S", "%Y-%m-%d" at midnight, or "%H:%M:%S"
// on 0001-01-01, the first form that reads the whole text; all in UTC.
std::optional<NaiveDateTime> parse_time_text(std::string_view text);

}  // namespace quorl::core
