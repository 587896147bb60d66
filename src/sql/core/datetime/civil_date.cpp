#include "sql/core/datetime/civil_date.hpp"

namespace quorl::core {

namespace {

// Floor division of possibly negative day and year counts.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::int64_t floor_mod(std::int64_t a, std::int64_t b) noexcept { return a - floor_div(a, b) * b; }

struct Ymd {
  std::int64_t year;
  std::uint32_t month;
  std::uint32_t day;
};

// The date of a day count since 1970-01-01, by 400-year eras of 146097 days (the Gregorian cycle).
Ymd civil_from_days(std::int64_t z) noexcept {
  z += 719468;  // days from 0000-03-01 to 1970-01-01: eras start on March 1 so leap days end them
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

}  // namespace

bool is_leap_year(std::int64_t year) noexcept { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) noexcept {
  static constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

std::int64_t days_from_civil(std::int64_t year, std::uint32_t month, std::uint32_t day) noexcept {
  const std::int64_t y = year - (month <= 2);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<CivilDate> CivilDate::from_ymd(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > days_in_month(year, static_cast<std::uint32_t>(month))) return std::nullopt;
  return CivilDate(static_cast<std::int32_t>(year), static_cast<std::uint32_t>(month), static_cast<std::uint32_t>(day));
}

std::optional<CivilDate> CivilDate::from_days(std::int64_t days) noexcept {
  // Far outside the calendar: refuse before the arithmetic could overflow.
  constexpr std::int64_t kLimit = 366LL * 300000;
  if (days < -kLimit || days > kLimit) return std::nullopt;
  const Ymd d = civil_from_days(days);
  return from_ymd(d.year, d.month, d.day);
}

std::int64_t CivilDate::days() const noexcept { return days_from_civil(year_, month_, day_); }

std::uint32_t CivilDate::weekday_from_sunday() const noexcept {
  // 1970-01-01 was a Thursday.
  return static_cast<std::uint32_t>(floor_mod(days() + 4, 7));
}

std::uint32_t CivilDate::day_of_year() const noexcept {
  return static_cast<std::uint32_t>(days() - days_from_civil(year_, 1, 1) + 1);
}

IsoWeek CivilDate::iso_week() const noexcept {
  // The week belongs to the year of its Thursday; weeks run Monday to Sunday.
  const std::uint32_t iso_weekday = weekday_from_sunday() == 0 ? 7 : weekday_from_sunday();
  const std::int64_t thursday = days() + 4 - static_cast<std::int64_t>(iso_weekday);
  const Ymd t = civil_from_days(thursday);
  const std::int64_t doy = thursday - days_from_civil(t.year, 1, 1);
  return {static_cast<std::int32_t>(t.year), static_cast<std::uint32_t>(doy / 7 + 1)};
}

}  // namespace quorl::core
