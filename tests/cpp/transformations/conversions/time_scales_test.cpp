/*
 * Checks the conversions between modified Julian dates and decimal years, GPS weeks and yyyymmdd
 * numbers. Slow reference functions count leap years and months one at a time, and a wide sweep
 * demands exactly equal results from the library. Fixed dates, a day-by-day round trip and
 * infinite or huge inputs cover what the sweep leaves out. The helpers to_mjd and from_mjd unwrap
 * successful results, so the error cases call the library directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "transformations/conversions/time_scales.hpp"

namespace meridra::transformations {
namespace {

// The calendar counted day by day and year by year from 1859, as the conversions are defined; the
// closed forms must agree with it wherever it finishes in reasonable time.
bool leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
std::int64_t days(std::int64_t y) { return leap(y) ? 366 : 365; }
std::int64_t mlen(int m, std::int64_t y) {
  static const int k[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return k[m - 1] + (m == 2 && leap(y) ? 1 : 0);
}

// The negated comparison sends NaN, as well as years beyond 10000 either way, to 0. The constant
// makes 1859 land on 45, since 365 * 1859 - 678490 = 45; one day is then added per leap year from
// 1859 up to y - 1. For 2000 that is 51510 + 34 = 51544. Years before 1859 get no leap-day
// correction.
double loop_decimal_year_to_mjd(double v) {
  if (!(std::fabs(v) <= 10000)) return 0;
  const auto y = static_cast<std::int64_t>(std::floor(v));
  double r = (v - y) * days(y) + (365 * y - 678490);
  for (std::int64_t k = y - 1; k >= 1859; --k) r += leap(k) ? 1 : 0;
  return r;
}

// Before day 45, years are a flat 365 days counted from day -320, the start of 1858, so day 44
// gives 1858 + 364/365. NaN fails the comparison too and passes through to the result.
double loop_mjd_to_decimal_year(double m) {
  if (!(m >= 45)) return 1858 + (m + 320) / 365;
  std::int64_t y = 1859, s = 45;
  while (m >= s + days(y)) s += days(y++);
  return y + (m - s) / days(y);
}

double loop_mjd_to_yyyymmdd(double m) {
  const auto n = static_cast<std::int64_t>(std::round(m));
  std::int64_t y = 1858, s = -320;
  if (n >= 45) {
    y = 1859, s = 45;
    while (n >= s + days(y)) s += days(y++);
  }
  // The month stops at 12, and days before the start of 1858 stay in month 1 with a zero or
  // negative day number, which the final sum simply adds in.
  int month = 1;
  while (month < 12 && n >= s + mlen(month, y)) s += mlen(month++, y);
  return static_cast<double>(n - s + 1) + static_cast<double>(month * 100 + y * 10000);
}

double to_mjd(TimeUnit u, double v) { return time_to_mjd(u, v).value(); }
double from_mjd(TimeUnit u, double v) { return time_from_mjd(u, v).value(); }

TEST(TimeScales, KnownDates) {
  struct Case {
    TimeUnit unit;
    double value;
    double mjd;
  };
  // Out-of-range fields are clamped: 20001399 becomes 31 December 2000, 51544 + 365 = 51909, and
  // 19000229 becomes 28 February, as 1900 is no leap year. The .9 of 20000101.9 is dropped.
  const Case cases[] = {
      {TimeUnit::DecimalYear, 1859.0, 45},          {TimeUnit::DecimalYear, 2000.0, 51544},
      {TimeUnit::DecimalYear, 20000.0, 0},          {TimeUnit::DecimalYear, std::nan(""), 0},
      {TimeUnit::GpsWeek, 0.0, 44244},              {TimeUnit::GpsWeek, 1.5, 44254.5},
      {TimeUnit::YyyyMmDd, 20000101.9, 51544},      {TimeUnit::YyyyMmDd, 20001399, 51909},
      {TimeUnit::YyyyMmDd, 18590101, 45},           {TimeUnit::YyyyMmDd, 20000229, 51603},
      {TimeUnit::YyyyMmDd, 19000229, 15078},        {TimeUnit::Mjd, 123.25, 123.25},
  };
  for (const Case& c : cases) EXPECT_EQ(to_mjd(c.unit, c.value), c.mjd) << time_unit_name(c.unit) << " " << c.value;
}

TEST(TimeScales, FromMjd) {
  EXPECT_EQ(from_mjd(TimeUnit::YyyyMmDd, 51544), 20000101);
  EXPECT_EQ(from_mjd(TimeUnit::YyyyMmDd, 51544.4), 20000101);
  EXPECT_EQ(from_mjd(TimeUnit::YyyyMmDd, 44), 18581231);
  EXPECT_EQ(from_mjd(TimeUnit::YyyyMmDd, -400), 18580021);  // day -79 of January 1858, folded in
  EXPECT_EQ(from_mjd(TimeUnit::YyyyMmDd, std::nan("")), 18581117);  // NaN rounds to day 0
  EXPECT_EQ(from_mjd(TimeUnit::DecimalYear, 51544), 2000.0);
  EXPECT_EQ(from_mjd(TimeUnit::DecimalYear, 44), 1858.0 + 364.0 / 365.0);
  EXPECT_TRUE(std::isnan(from_mjd(TimeUnit::DecimalYear, std::nan(""))));
  EXPECT_EQ(from_mjd(TimeUnit::GpsWeek, 44244 + 14), 2.0);
}

TEST(TimeScales, ClosedFormsMatchTheYearByYearCalendar) {
  for (double v = -3000.0; v <= 9999.0; v += 0.37) {
    ASSERT_EQ(to_mjd(TimeUnit::DecimalYear, v), loop_decimal_year_to_mjd(v)) << v;
  }
  for (double m = -1000.0; m <= 2.0e6; m += 97.3) {  // 1856 .. about 7300
    ASSERT_EQ(from_mjd(TimeUnit::DecimalYear, m), loop_mjd_to_decimal_year(m)) << m;
    ASSERT_EQ(from_mjd(TimeUnit::YyyyMmDd, m), loop_mjd_to_yyyymmdd(m)) << m;
  }
}

TEST(TimeScales, CalendarRoundTrip) {
  // Day 45 is 1 January 1859, where the calendar count begins. The range runs past 1900, 2000 and
  // 2100, so it meets both leap and common century years.
  for (double m = 45; m < 200000; m += 1) {
    ASSERT_EQ(to_mjd(TimeUnit::YyyyMmDd, from_mjd(TimeUnit::YyyyMmDd, m)), m) << m;
  }
}

TEST(TimeScales, FarAndInfiniteTimesFinish) {
  const double inf = std::numeric_limits<double>::infinity();
  // Would count years without end: refused as a missing time.
  EXPECT_EQ(time_to_mjd(TimeUnit::YyyyMmDd, inf).error().kind(), engine::OpErrorKind::MissingTime);
  EXPECT_EQ(time_from_mjd(TimeUnit::DecimalYear, inf).error().kind(), engine::OpErrorKind::MissingTime);
  EXPECT_EQ(time_from_mjd(TimeUnit::YyyyMmDd, inf).error().kind(), engine::OpErrorKind::MissingTime);
  // Far but finite dates answer at once.
  EXPECT_TRUE(std::isnan(from_mjd(TimeUnit::DecimalYear, 1e300)));
  // Dates this far out give a NaN value and not an error, so checking for success alone does not
  // reveal them.
  EXPECT_TRUE(std::isnan(from_mjd(TimeUnit::YyyyMmDd, 1e18)));
  EXPECT_TRUE(std::isnan(to_mjd(TimeUnit::YyyyMmDd, 1e300)));
  // About 1e12 years rule out a loop here. The wide tolerance absorbs the roughly 1859 years
  // between year 0 and day 0, which the expected quotient leaves out.
  EXPECT_NEAR(from_mjd(TimeUnit::DecimalYear, 3.6e14), 3.6e14 / 365.2425, 1e4);
  // Below day 45 there is no calendar to walk, so -inf follows the flat 365-day rule instead of
  // failing.
  EXPECT_EQ(from_mjd(TimeUnit::DecimalYear, -inf), -inf);
  EXPECT_EQ(to_mjd(TimeUnit::YyyyMmDd, -inf), 45);  // year, month and day all clamp to the first day
  EXPECT_EQ(to_mjd(TimeUnit::DecimalYear, inf), 0);
}

}  // namespace
}  // namespace meridra::transformations
