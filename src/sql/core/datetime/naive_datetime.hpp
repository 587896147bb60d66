// NaiveDateTime: a calendar date and a time of day without a time zone: whole seconds since midnight
// (0-86399) and nanoseconds (0-999,999,999, or up to 1,999,999,999 in a leap second, which is second 59
// of its minute with the nanoseconds running past one second). Durations add and subtract with overflow
// and calendar-range checks. Plain value; every function is pure.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/core/datetime/civil_date.hpp"

namespace quorl::core {

// A signed span of time: `seconds` plus `nanos` (0-999,999,999) nanoseconds, so -0.5 s is {-1, 500000000}.
struct TimeSpan {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;

  bool is_negative() const noexcept { return seconds < 0; }
  // The magnitude as whole seconds and nanoseconds; requires: seconds > INT64_MIN
  TimeSpan abs() const noexcept;
};

class NaiveDateTime {
 public:
  static constexpr std::uint32_t kSecondsPerDay = 86400;
  static constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

  // requires: seconds_of_day < 86400; nanos < 2e9, and nanos >= 1e9 only at second 59 of a minute
  NaiveDateTime(CivilDate date, std::uint32_t seconds_of_day, std::uint32_t nanos) noexcept
      : date_(date), secs_(seconds_of_day), nanos_(nanos) {}

  // The date-time from hour, minute, second (60 reads as a leap second) and nanoseconds (< 1e9); none when
  // a field is out of range.
  static std::optional<NaiveDateTime> from_hms(CivilDate date, std::uint32_t hour, std::uint32_t minute,
                                               std::uint32_t second, std::uint32_t nanos) noexcept;
  // The date-time `seconds` after 1970-01-01 00:00:00 plus `nanos` (< 2e9; >= 1e9 only at a minute's last
  // second); none outside the calendar.
  static std::optional<NaiveDateTime> from_unix(std::int64_t seconds, std::uint32_t nanos) noexcept;

  const CivilDate& date() const noexcept { return date_; }
  std::uint32_t seconds_of_day() const noexcept { return secs_; }
  std::uint32_t nanos() const noexcept { return nanos_; }
  std::uint32_t hour() const noexcept { return secs_ / 3600; }
  std::uint32_t minute() const noexcept { return secs_ / 60 % 60; }
  // 0-59; a leap second reads 59 here (see is_leap_second).
  std::uint32_t second() const noexcept { return secs_ % 60; }
  bool is_leap_second() const noexcept { return nanos_ >= kNanosPerSecond; }

  // Whole seconds since 1970-01-01 00:00:00, rounded down (a leap second counts as its second 59).
  std::int64_t unix_seconds() const noexcept;

  // This date-time moved by `span`. A leap second stands between its second 59 and the next minute, so
  // leaving it forward continues from that minute. None outside the calendar.
  std::optional<NaiveDateTime> add(TimeSpan span) const noexcept;
  std::optional<NaiveDateTime> add_seconds(std::int64_t seconds) const noexcept { return add({seconds, 0}); }

  // this - other as a span; a leap second counts as its second 59 plus the nanoseconds beyond it.
  TimeSpan since(const NaiveDateTime& other) const noexcept;

  NaiveDateTime with_date(CivilDate date) const noexcept { return {date, secs_, nanos_}; }
  NaiveDateTime with_time(std::uint32_t seconds_of_day, std::uint32_t nanos) const noexcept {
    return {date_, seconds_of_day, nanos};
  }

  bool operator==(const NaiveDateTime&) const = default;
  // Chronological order.
  bool operator<(const NaiveDateTime& o) const noexcept;

 private:
  CivilDate date_;
  std::uint32_t secs_;
  std::uint32_t nanos_;
};

}  // namespace quorl::core
