// Reading dates and times by strftime-style patterns. Directives: %Y (year: one to four digits, or any
// number after a + or - sign), %m %d %H %M %S (one or two digits; %S 60 is a leap second), %.f (an
// optional point and fraction of a second, digits past the ninth ignored), %3f (exactly three digits),
// %:z (a UTC offset, +HH:MM or +HHMM, up to 23:59); every other pattern character must appear as written.
// The whole text must be read. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/core/datetime/naive_datetime.hpp"

namespace quorl::core {

// The fields a pattern read; a field the pattern lacks stays empty (nanoseconds 0).
struct ParsedFields {
  std::optional<std::int64_t> year;
  std::optional<std::uint32_t> month, day, hour, minute, second;
  std::uint32_t nanos = 0;
  std::optional<std::int32_t> offset_seconds;  // east of UTC
};

std::optional<ParsedFields> parse_fields(std::string_view text, std::string_view pattern);

// A date that exists in the calendar; the pattern must read year, month and day.
std::optional<CivilDate> parse_date(std::string_view text, std::string_view pattern);

// A time of day as seconds since midnight and nanoseconds (a leap second with nanoseconds from 1e9); the
// pattern must read hour and minute.
struct TimeOfDay {
  std::uint32_t seconds_of_day;
  std::uint32_t nanos;
};
std::optional<TimeOfDay> parse_time_of_day(std::string_view text, std::string_view pattern);

// A zone-less date-time; the pattern must read the date, hour and minute. With %:z in the pattern the
// offset is subtracted, giving UTC.
std::optional<NaiveDateTime> parse_datetime(std::string_view text, std::string_view pattern);

}  // namespace quorl::core
