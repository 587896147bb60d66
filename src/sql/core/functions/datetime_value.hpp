// Reading the time value of the date and time functions: Julian day numbers, Unix times, "now" and the
// ISO 8601 texts they accept, each into a zone-less date-time taken as UTC.
#pragma once

#include <optional>
#include <string_view>

#include "sql/core/datetime/naive_datetime.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// The largest Julian day read as a time value (exclusive): 10000-01-01 00:00:00.
inline constexpr double kJulianDayLimit = 5373484.5;
// The Julian day of 1970-01-01 00:00:00.
inline constexpr double kUnixEpochJulianDay = 2440587.5;

// Unix time in seconds: the second at or below x (saturating) and the fraction above it rounded to
// nanoseconds (a fraction that rounds up to a whole second gives the next second). None outside the
// calendar.
std::optional<NaiveDateTime> unix_to_datetime(double x);

// A Julian day number (days from noon UTC of 24 November 4714 BC), 0 <= x < kJulianDayLimit, to the
// nearest millisecond; else none.
std::optional<NaiveDateTime> julian_day_to_datetime(double x);

// The Julian day number of a date-time, computed in doubles as the dialect always has (so that results
// compare equal with stored ones); a leap second counts past its second 59.
double julian_day_of(const NaiveDateTime& d);

// One pattern attempt: the text with a UTC offset after it (converted to UTC), else the text without a
// trailing capital Z read as UTC. `default_date` stands in for a pattern without a date.
std::optional<NaiveDateTime> parse_with_zone(std::string_view text, std::string_view pattern,
                                             std::optional<CivilDate> default_date = std::nullopt);

// An Integer Julian day (0 to 5373484, noon of its day), a Float Julian day, or a Text: "now" (the clock,
// any ASCII case, white space around it allowed), a decimal number read as a Julian day, a date, a date and
// time (with a blank or T between, optional seconds (0 to 59) and fraction, optional offset or Z), or a
// time alone (on 2000-01-01). NULL, blobs and anything else: none.
std::optional<NaiveDateTime> parse_time_value(const Value& v);

}  // namespace quorl::core
