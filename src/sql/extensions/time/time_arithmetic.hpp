// Arithmetic on instants: building one from calendar parts (parts outside their usual ranges roll over),
// calendar months that clamp the day to the month's end, differences and sums in nanoseconds, and
// truncation and rounding to multiples of a duration counted from the Unix epoch.
#pragma once

#include <cstdint>

#include "sql/extensions/time/time_value.hpp"

namespace quorl::core {

inline constexpr std::int64_t kNanosPerSecond = NaiveDateTime::kNanosPerSecond;

// From 0001-01-01T00:00:00: (year - 1) years of 12 calendar months, (month - 1) months, then (day - 1)
// days, the hours, minutes, seconds and nanoseconds, each of any size and sign (year 0 is 1 BC, month 0
// the December before). TimeCreationError when a step leaves the calendar or an amount overflows.
TimeResult<NaiveDateTime> build_time(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                     std::int64_t minute, std::int64_t second, std::int64_t nanos);

// `months` calendar months later (earlier when negative), the day clamped to the end of a shorter month
// and the time of day kept; none outside the calendar.
std::optional<NaiveDateTime> add_calendar_months(const NaiveDateTime& t, __int128 months) noexcept;

// Years, then months, each a separate calendar step (so the day may be clamped twice), then days of
// 86,400 seconds. TimeCreationError when a step fails.
TimeResult<NaiveDateTime> add_date_parts(const NaiveDateTime& t, std::int64_t years, std::int64_t months,
                                         std::int64_t days);

// `seconds` later; none when the amount is beyond a 64-bit count of milliseconds or leaves the calendar.
std::optional<NaiveDateTime> add_checked_seconds(const NaiveDateTime& t, __int128 seconds) noexcept;

// `nanos` nanoseconds later; none outside the calendar.
std::optional<NaiveDateTime> add_nanos(const NaiveDateTime& t, std::int64_t nanos) noexcept;

// a - b in nanoseconds, saturating at the 64-bit limits.
std::int64_t time_diff_nanos(const NaiveDateTime& a, const NaiveDateTime& b) noexcept;

// Nanoseconds since the Unix epoch when they fit a signed 64-bit integer (1677-09-21 to 2262-04-11).
std::optional<std::int64_t> time_unix_nanos(const NaiveDateTime& t) noexcept;

// The multiple of `span` nanoseconds (counted from the epoch) at or before t, or the nearest one (an exact
// half going to the later) when rounding. RoundingError for a span not above 0 or an instant beyond
// 64-bit nanoseconds.
TimeResult<NaiveDateTime> truncate_by_span(const NaiveDateTime& t, std::int64_t span, bool round);

}  // namespace quorl::core
