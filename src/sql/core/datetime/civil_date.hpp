// CivilDate: a day of the proleptic Gregorian calendar, years -262143 through 262142 (year 0 is 1 BC),
// with the calendar arithmetic the date and time functions need: day counts, weekdays, days of the
// year, ISO 8601 weeks, month lengths. Plain value; every function is pure.
#pragma once

#include <cstdint>
#include <optional>

namespace quorl::core {

struct IsoWeek {
  std::int32_t year;  // the ISO 8601 week-based year
  std::uint32_t week;  // 1 to 53
};

class CivilDate {
 public:
  static constexpr std::int32_t kMinYear = -262143;
  static constexpr std::int32_t kMaxYear = 262142;

  // The date when year, month (1-12) and day exist in the calendar and the year is in range.
  static std::optional<CivilDate> from_ymd(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;
  // The date `days` days after 1970-01-01 (negative: before), when it is in range.
  static std::optional<CivilDate> from_days(std::int64_t days) noexcept;

  std::int32_t year() const noexcept { return year_; }
  std::uint32_t month() const noexcept { return month_; }
  std::uint32_t day() const noexcept { return day_; }

  // Days since 1970-01-01.
  std::int64_t days() const noexcept;
  // 0 Sunday to 6 Saturday.
  std::uint32_t weekday_from_sunday() const noexcept;
  // 1 (January 1) to 366.
  std::uint32_t day_of_year() const noexcept;
  IsoWeek iso_week() const noexcept;

  bool operator==(const CivilDate&) const = default;

 private:
  CivilDate(std::int32_t y, std::uint32_t m, std::uint32_t d) : year_(y), month_(m), day_(d) {}
  std::int32_t year_;
  std::uint32_t month_;
  std::uint32_t day_;
};

bool is_leap_year(std::int64_t year) noexcept;
// 28 to 31; requires: 1 <= month <= 12
std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) noexcept;
// Days since 1970-01-01 of any year, month (1-12) and valid day; no range check.
std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day) noexcept;

}  // namespace quorl::core
