/*
 * Moves instants by seconds, nanoseconds and calendar months, and builds, compares and rounds them
 * on top of those moves. Amounts are widened to 128 bits before they are multiplied or added, then
 * range-checked before they are narrowed again. The low-level steps return an empty optional on
 * failure, which the functions returning TimeResult turn into a TimeError.
 */
#include "sql/extensions/time/time_arithmetic.hpp"

#include <limits>

namespace quorl::core {

using meridra::common::Err;

namespace {

// The largest whole-second amount a span may have: a 64-bit count of milliseconds.
constexpr __int128 kMaxSpanSeconds = std::numeric_limits<std::int64_t>::max() / 1000;

// Rounds toward negative infinity where C++ division rounds toward zero: -7 / 12 gives 0,
// corrected to -1, while -12 / 12 leaves no remainder and stays -1. `b` must not be zero.
__int128 floor_div(__int128 a, __int128 b) noexcept { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::optional<NaiveDateTime> add_span(const NaiveDateTime& t, __int128 seconds, std::int32_t nanos) noexcept {
  // This bound also makes the narrowing to 64 bits below lossless.
  if (seconds > kMaxSpanSeconds || seconds < -kMaxSpanSeconds) return std::nullopt;
  return t.add(TimeSpan{static_cast<std::int64_t>(seconds), nanos});
}

}  // namespace

std::optional<NaiveDateTime> add_checked_seconds(const NaiveDateTime& t, __int128 seconds) noexcept {
  return add_span(t, seconds, 0);
}

std::optional<NaiveDateTime> add_nanos(const NaiveDateTime& t, std::int64_t nanos) noexcept {
  // Flooring keeps the nanosecond part within 0 to 999,999,999 for negative amounts too: -1
  // becomes -1 second plus 999,999,999 nanoseconds.
  const __int128 seconds = floor_div(nanos, kNanosPerSecond);
  return add_span(t, seconds, static_cast<std::int32_t>(nanos - seconds * kNanosPerSecond));
}

std::optional<NaiveDateTime> add_calendar_months(const NaiveDateTime& t, __int128 months) noexcept {
  const CivilDate& d = t.date();
  // Months are counted from January of year 0. For 2024-01-31 plus one month the total is 24,289,
  // which splits into year 2024 and month 2, and the day is cut from 31 to 29.
  const __int128 total = static_cast<__int128>(d.year()) * 12 + (d.month() - 1) + months;
  const __int128 year = floor_div(total, 12);
  if (year < CivilDate::kMinYear || year > CivilDate::kMaxYear) return std::nullopt;
  const auto month = static_cast<std::uint32_t>(total - year * 12 + 1);
  const std::uint32_t day = std::min(d.day(), days_in_month(static_cast<std::int64_t>(year), month));
  const auto date = CivilDate::from_ymd(static_cast<std::int64_t>(year), month, day);
  if (!date) return std::nullopt;
  return t.with_date(*date);
}

// Out-of-range parts carry over: month 14 of 2023 is February 2024, and February 30 of 2023 is
// March 2. Each intermediate instant must lie in the calendar, even if a later part would bring it
// back.
TimeResult<NaiveDateTime> build_time(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                     std::int64_t minute, std::int64_t second, std::int64_t nanos) {
  const NaiveDateTime start(*CivilDate::from_ymd(1, 1, 1), 0, 0);
  // Every step starts on day 1 of a month or moves by seconds, so no day is clamped.
  auto t = add_calendar_months(start, (static_cast<__int128>(year) - 1) * 12);
  if (t) t = add_calendar_months(*t, static_cast<__int128>(month) - 1);
  if (t) t = add_checked_seconds(*t, (static_cast<__int128>(day) - 1) * 86'400);
  if (t) t = add_checked_seconds(*t, static_cast<__int128>(hour) * 3'600);
  if (t) t = add_checked_seconds(*t, static_cast<__int128>(minute) * 60);
  if (t) t = add_checked_seconds(*t, second);
  if (t) t = add_nanos(*t, nanos);
  if (!t) return Err{TimeError::TimeCreationError};
  return *t;
}

// The order of steps shows in the result: 2024-02-29 plus one year and one month goes through
// 2025-02-28 to 2025-03-28, where a single step of 13 months would give 2025-03-29.
TimeResult<NaiveDateTime> add_date_parts(const NaiveDateTime& t, std::int64_t years, std::int64_t months,
                                         std::int64_t days) {
  std::optional<NaiveDateTime> r = t;
  if (years != 0) r = add_calendar_months(*r, static_cast<__int128>(years) * 12);
  if (r && months != 0) r = add_calendar_months(*r, months);
  if (r) r = add_checked_seconds(*r, static_cast<__int128>(days) * 86'400);
  if (!r) return Err{TimeError::TimeCreationError};
  return *r;
}

std::int64_t time_diff_nanos(const NaiveDateTime& a, const NaiveDateTime& b) noexcept {
  const TimeSpan d = a.since(b);
  const __int128 ns = static_cast<__int128>(d.seconds) * kNanosPerSecond + d.nanos;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  return ns > kMax ? kMax : ns < kMin ? kMin : static_cast<std::int64_t>(ns);
}

std::optional<std::int64_t> time_unix_nanos(const NaiveDateTime& t) noexcept {
  const __int128 ns = static_cast<__int128>(t.unix_seconds()) * kNanosPerSecond + t.nanos();
  if (ns > std::numeric_limits<std::int64_t>::max() || ns < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return static_cast<std::int64_t>(ns);
}

TimeResult<NaiveDateTime> truncate_by_span(const NaiveDateTime& t, std::int64_t span, bool round) {
  if (span <= 0) return Err{TimeError::RoundingError};
  const auto stamp = time_unix_nanos(t);
  if (!stamp) return Err{TimeError::RoundingError};
  const std::int64_t r = *stamp % span;
  if (r == 0) return t;
  // The remainder takes the sign of the stamp, so instants before the epoch need this shift: for
  // stamp -1 and span 10, r is -1, `down` is 9 and `up` is 1, leading to -10 or 0.
  const std::int64_t down = r > 0 ? r : span + r;
  const std::int64_t up = span - down;
  const auto moved = round && up <= down ? add_nanos(t, up) : add_nanos(t, -down);
  if (!moved) return Err{TimeError::RoundingError};
  return *moved;
}

}  // namespace quorl::core
