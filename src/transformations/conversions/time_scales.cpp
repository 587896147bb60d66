#include "transformations/conversions/time_scales.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/saturating_cast.hpp"

namespace meridra::transformations {
namespace {

using engine::OpError;
using engine::OpErrorKind;

constexpr double kMjdGpsEpoch = 44244.0;  // 6 January 1980
constexpr std::int64_t kMjdOf1859 = 45;   // 1 January 1859
constexpr std::int64_t kMjdOf1858 = -320; // 1 January 1858
constexpr std::int64_t kDaysPer400Years = 146097;
// Counting days in 64-bit integers is exact far beyond this; past it a calendar date means nothing.
constexpr std::int64_t kMaxYears = 1'000'000'000'000;
constexpr double kMaxDays = 365.2425 * 1e12;

bool is_leap(std::int64_t y) noexcept { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
std::int64_t days_in_year(std::int64_t y) noexcept { return is_leap(y) ? 366 : 365; }

constexpr std::int64_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
std::int64_t month_length(std::int64_t month, std::int64_t year) noexcept {
  return kMonthDays[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
}

// Leap years in [1, y] for y >= 0 (floor division, so also right for y = 0).
std::int64_t leaps_through(std::int64_t y) noexcept { return y / 4 - y / 100 + y / 400; }

// Leap years among 1859 .. y - 1 (none when y <= 1859): the leap-day correction of the calendar.
std::int64_t leaps_since_1859(std::int64_t y) noexcept {
  return y <= 1859 ? 0 : leaps_through(y - 1) - leaps_through(1858);
}

// Days in the years 1859 .. y - 1 (none when y <= 1859).
std::int64_t days_since_1859(std::int64_t y) noexcept {
  return y <= 1859 ? 0 : 365 * (y - 1859) + leaps_since_1859(y);
}

struct YearStart {
  std::int64_t year;
  std::int64_t mjd;  // modified Julian date of its 1 January
};

// The year holding day n (n >= 45, n within kMaxDays): whole 400-year cycles first, then the few
// remaining years one by one (at most 400).
YearStart year_of(std::int64_t n) noexcept {
  const std::int64_t cycles = (n - kMjdOf1859) / kDaysPer400Years;
  YearStart ys{1859 + 400 * cycles, kMjdOf1859 + cycles * kDaysPer400Years};
  while (n >= ys.mjd + days_in_year(ys.year)) {
    ys.mjd += days_in_year(ys.year);
    ++ys.year;
  }
  return ys;
}

OpError no_time() { return OpError{OpErrorKind::MissingTime}; }

double yyyymmdd_to_mjd(double v) {
  const double yd = std::floor(v / 10000.0);
  const double md = std::floor((v - yd * 10000.0) / 100.0);
  const double dd = std::floor(v - yd * 10000.0 - md * 100.0);
  const auto y = common::saturating_cast<std::int64_t>(yd);
  const auto m = common::saturating_cast<std::int64_t>(md);
  const auto d = common::saturating_cast<std::int64_t>(dd);
  if (y > kMaxYears) return std::numeric_limits<double>::quiet_NaN();
  const std::int64_t mc = std::clamp<std::int64_t>(m, 1, 12);
  const std::int64_t dim = kMonthDays[mc - 1] + (m == 2 && is_leap(y) ? 1 : 0);
  std::int64_t day = std::clamp<std::int64_t>(d, 1, dim);
  if (m >= 2) {
    for (std::int64_t k = 1; k < mc; ++k) day += month_length(k, y);
  }
  day += days_since_1859(y);
  return static_cast<double>(day + 13 + 31);
}

double mjd_to_decimal_year(double m) {
  if (!(m >= 45.0)) return 1858.0 + (m + 320.0) / 365.0;  // NaN takes this branch too
  const YearStart ys = year_of(common::saturating_cast<std::int64_t>(std::floor(m)));
  return static_cast<double>(ys.year) + (m - static_cast<double>(ys.mjd)) / static_cast<double>(days_in_year(ys.year));
}

double mjd_to_yyyymmdd(double m) {
  const auto n = common::saturating_cast<std::int64_t>(std::round(m));
  std::int64_t year = 1858;
  std::int64_t start = kMjdOf1858;
  if (n >= kMjdOf1859) {
    const YearStart ys = year_of(n);
    year = ys.year;
    start = ys.mjd;
  }
  std::int64_t month = 1;
  while (month < 12 && n >= start + month_length(month, year)) {
    start += month_length(month, year);
    ++month;
  }
  const std::int64_t day = n - start + 1;
  return static_cast<double>(day) + static_cast<double>(month * 100 + year * 10000);
}

}  // namespace

std::optional<TimeUnit> time_unit_by_name(std::string_view name) noexcept {
  if (name == "mjd") return TimeUnit::Mjd;
  if (name == "decimalyear") return TimeUnit::DecimalYear;
  if (name == "gps_week") return TimeUnit::GpsWeek;
  if (name == "yyyymmdd") return TimeUnit::YyyyMmDd;
  return std::nullopt;
}

const char* time_unit_name(TimeUnit unit) noexcept {
  switch (unit) {
    case TimeUnit::Mjd: return "Mjd";
    case TimeUnit::DecimalYear: return "DecimalYear";
    case TimeUnit::GpsWeek: return "GpsWeek";
    case TimeUnit::YyyyMmDd: return "YyyyMmDd";
  }
  return "?";
}

engine::OpResult<double> time_to_mjd(TimeUnit unit, double v) {
  switch (unit) {
    case TimeUnit::Mjd: return v;
    case TimeUnit::GpsWeek: return v * 7.0 + kMjdGpsEpoch;
    case TimeUnit::DecimalYear: {
      if (!(std::fabs(v) <= 10000.0)) return 0.0;  // also NaN
      const auto y = common::saturating_cast<std::int64_t>(std::floor(v));
      double mjd = (v - static_cast<double>(y)) * static_cast<double>(days_in_year(y)) +
                   static_cast<double>(365 * y - 678490);
      // The leap days count one by one. Within one binade every addition of 1 is exact, so one sum
      // gives the same value; only where the total crosses a power of two does rounding depend on the
      // order, and there they are added one at a time (at most a few thousand: the year is bounded).
      const std::int64_t leaps = leaps_since_1859(y);
      if (leaps == 0 || std::ilogb(mjd) == std::ilogb(mjd + static_cast<double>(leaps))) {
        return mjd + static_cast<double>(leaps);
      }
      for (std::int64_t k = y - 1; k >= 1859; --k) {
        if (is_leap(k)) mjd += 1.0;
      }
      return mjd;
    }
    case TimeUnit::YyyyMmDd:
      if (v == std::numeric_limits<double>::infinity()) return common::Err{no_time()};
      return yyyymmdd_to_mjd(v);
  }
  return v;
}

engine::OpResult<double> time_from_mjd(TimeUnit unit, double m) {
  switch (unit) {
    case TimeUnit::Mjd: return m;
    case TimeUnit::GpsWeek: return (m - kMjdGpsEpoch) / 7.0;
    case TimeUnit::DecimalYear:
    case TimeUnit::YyyyMmDd:
      if (m == std::numeric_limits<double>::infinity()) return common::Err{no_time()};
      if (m > kMaxDays) return std::numeric_limits<double>::quiet_NaN();
      return unit == TimeUnit::DecimalYear ? mjd_to_decimal_year(m) : mjd_to_yyyymmdd(m);
  }
  return m;
}

}  // namespace meridra::transformations
