/*
 * Checks the SQL date and time code from the bottom up: day counts and calendar dates, date-times
 * with leap seconds, then the functions that read a time value, apply modifiers from left to right
 * and format the result. Most tests are tables of calls with the wanted result, which go through
 * run() or strf() and are compared as the text that show() makes, a type prefix such as "T:" or
 * "F:" and then the value. An input that is refused shows up as "T:", an empty text, except in
 * timediff, which gives NULL. The local-time tests change the TZ variable of the whole process and
 * put it back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "sql/core/datetime/civil_date.hpp"
#include "sql/core/datetime/naive_datetime.hpp"
#include "sql/core/functions/datetime_functions.hpp"
#include "sql/core/functions/datetime_modifiers.hpp"
#include "sql/core/functions/datetime_value.hpp"
#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;
using K = DateTimeOutput::Kind;

// Calls the function with a fixed output kind and no format, so the rows compare value and type at
// once: "T:" is an empty text, which is how these functions answer bad input, and differs from
// "NULL".
std::string run(K kind, std::vector<Value> args) {
  return show(exec_datetime_function(args, DateTimeOutput{kind, {}}));
}
// The format travels in the output description and not in `args`, so `args` starts with the time
// value here too.
std::string strf(std::string format, std::vector<Value> args) {
  return show(exec_datetime_function(args, DateTimeOutput::strftime(std::move(format))));
}

// One row of a table. The first of `args` is normally the time value and the rest are modifiers in
// the order they apply; with no arguments the current time is used.
struct Case {
  K kind;
  std::vector<Value> args;
  const char* want;
};

// Uses EXPECT, so a failing row does not hide the rows after it.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // All rows fail at the same source line, so the arguments are spelled out to tell which row it
    // was.
    std::string call;
    for (const Value& v : c.args) call += v.debug() + " ";
    EXPECT_EQ(run(c.kind, c.args), c.want) << call;
  }
}

TEST(CivilDate, CalendarArithmetic) {
  // Day 0 is 1970-01-01. From there 2000-01-01 is day 10957, and 31 days of January and 29 of
  // February more give 11017 for 1 March.
  EXPECT_EQ(CivilDate::from_ymd(1970, 1, 1)->days(), 0);
  EXPECT_EQ(CivilDate::from_ymd(2000, 3, 1)->days(), 11017);
  // Years are counted with a year 0, so the day after -0001-12-31 is 0000-01-01, day -719528.
  EXPECT_EQ(CivilDate::from_ymd(-1, 12, 31)->days(), -719529);
  // 1900 and 2000 cover both sides of the century rule: a century year has a 29 February only if
  // 400 divides it.
  EXPECT_FALSE(CivilDate::from_ymd(2023, 2, 29));
  EXPECT_TRUE(CivilDate::from_ymd(2000, 2, 29));
  EXPECT_FALSE(CivilDate::from_ymd(1900, 2, 29));
  EXPECT_FALSE(CivilDate::from_ymd(CivilDate::kMaxYear + 1, 1, 1));
  EXPECT_TRUE(CivilDate::from_ymd(CivilDate::kMinYear, 1, 1));
  // Day counts and dates agree over the whole range, both ways.
  for (std::int64_t days : {-95746000LL, -95745000LL, -719529LL, -1LL, 0LL, 59LL, 11016LL, 2932896LL, 95026000LL}) {
    std::optional<CivilDate> d = CivilDate::from_days(days);
    // ASSERT, because the next line reads through the optional, which must not be empty.
    ASSERT_TRUE(d) << days;
    EXPECT_EQ(d->days(), days);
  }
  // The extremes of the integer type must come back as an empty result and not overflow inside the
  // conversion.
  EXPECT_FALSE(CivilDate::from_days(INT64_MAX));
  EXPECT_FALSE(CivilDate::from_days(INT64_MIN));
  EXPECT_EQ(CivilDate::from_ymd(2024, 3, 10)->weekday_from_sunday(), 0u);
  // A day before 1970 has a negative count (-1 here), where a plain remainder by 7 would be
  // negative too; the weekday must still fall in 0 to 6.
  EXPECT_EQ(CivilDate::from_ymd(1969, 12, 31)->weekday_from_sunday(), 3u);
  EXPECT_EQ(CivilDate::from_ymd(2024, 12, 31)->day_of_year(), 366u);
  struct W { int y, m, d, iso_year; unsigned week; };
  // An ISO week belongs to the year that holds its Thursday, so the ISO year can differ from the
  // calendar year at either end: Sunday 2021-01-03 is still in week 53 of 2020, and Monday
  // 2024-12-30 is already in week 1 of 2025.
  for (const W& w :
       {W{2021, 1, 3, 2020, 53}, W{2021, 1, 4, 2021, 1}, W{2024, 12, 30, 2025, 1}, W{2026, 12, 31, 2026, 53}}) {
    IsoWeek iw = CivilDate::from_ymd(w.y, w.m, w.d)->iso_week();
    EXPECT_EQ(iw.year, w.iso_year);
    EXPECT_EQ(iw.week, w.week);
  }
}

TEST(NaiveDateTime, LeapSecondArithmetic) {
  // 23:59:60.300 (a leap second): half a second more is still inside it; a second more is past the minute.
  const NaiveDateTime leap(*CivilDate::from_ymd(2016, 12, 31), 86399, 1'300'000'000);
  // A leap second is kept as second 86399 with a nanosecond part of 1'000'000'000 or more. 1.3 s
  // plus 0.5 s is 1.8 s, below 2 s, so the second of the day stays the same.
  EXPECT_EQ(leap.add({0, 500'000'000})->nanos(), 1'800'000'000u);
  // 1.3 s plus 0.8 s is 2.1 s, which leaves the leap second: the two whole seconds are used up by
  // 23:59:59 and 23:59:60, and 0.1 s remains on the next day.
  const NaiveDateTime after = *leap.add({0, 800'000'000});
  EXPECT_EQ(after.date(), *CivilDate::from_ymd(2017, 1, 1));
  EXPECT_EQ(after.seconds_of_day(), 0u);
  EXPECT_EQ(after.nanos(), 100'000'000u);
  // Going back counts the leap second as a real one: 23:59:60.3 less 10 s is 23:59:50.3, second
  // 86390, and the nanosecond part is below one second again.
  const NaiveDateTime before = *leap.add({-10, 0});
  EXPECT_EQ(before.seconds_of_day(), 86390u);
  EXPECT_EQ(before.nanos(), 300'000'000u);
  EXPECT_FALSE(leap.add({INT64_MAX, 0}));
  EXPECT_FALSE(leap.add({INT64_MIN, 0}));
}

// Covers what is accepted as a time value before any real shifting. A zone suffix is taken off to
// reach UTC, a time without a date falls on 2000-01-01, and a bare number is a Julian day unless a
// modifier says otherwise.
TEST(DateTimeFunctions, TimeValues) {
  // Julian days start at noon, so 2451545 is 12:00 and 2451545.5 is the next midnight. 1700000000
  // is far too large for a Julian day and needs "unixepoch" or "auto"; the same digits as text are
  // refused even with "unixepoch". As input, values end with 9999-12-31 23:59:59 (253402300799
  // passes, one more does not), but a shift may reach 10000-01-01 00:00:00 exactly, hence the rows
  // with one and two seconds. "garbage" is neither a time value nor a modifier, so it comes out
  // empty.
  check({
      {K::DateTime, {T("2024-03-01 10:20:30+02:00")}, "T:2024-03-01 08:20:30"},
      {K::DateTime, {T("2024-03-01T10:20:30Z")}, "T:2024-03-01 10:20:30"},
      {K::DateTime, {T("2024-03-01T10:20:30z")}, "T:"},
      {K::DateTime, {T("2024-03-01 10:20")}, "T:2024-03-01 10:20:00"},
      {K::DateTime, {T("2024-03-01T23:30-01:00")}, "T:2024-03-02 00:30:00"},
      {K::Time, {T("10:20")}, "T:10:20:00"},
      {K::DateTime, {T("10:20")}, "T:2000-01-01 10:20:00"},
      {K::DateTime, {T("10:20:30.5+01:00")}, "T:2000-01-01 09:20:30"},
      {K::JulianDay, {T("2000-01-01 12:00:00")}, "F:2451545.0"},
      {K::DateTime, {I(2451545)}, "T:2000-01-01 12:00:00"},
      {K::DateTime, {T("2451545.5")}, "T:2000-01-02 00:00:00"},
      {K::DateTime, {I(1700000000)}, "T:"},
      {K::DateTime, {I(1700000000), T("unixepoch")}, "T:2023-11-14 22:13:20"},
      {K::DateTime, {I(1700000000), T("auto")}, "T:2023-11-14 22:13:20"},
      {K::DateTime, {T("1700000000"), T("unixepoch")}, "T:"},
      {K::DateTime, {I(1000), T("unixepoch")}, "T:1970-01-01 00:16:40"},
      {K::DateTime, {I(-1), T("unixepoch")}, "T:1969-12-31 23:59:59"},
      {K::DateTime, {I(0)}, "T:-4713-11-24 12:00:00"},
      {K::Date, {N()}, "T:"},
      {K::Date, {B({0})}, "T:"},
      {K::JulianDay, {T("garbage")}, "T:"},
      {K::DateTime, {T("9999-12-31 23:59:59"), T("+1 second")}, "T:+10000-01-01 00:00:00"},
      {K::DateTime, {T("9999-12-31 23:59:59"), T("+2 seconds")}, "T:"},
      {K::DateTime, {T("2016-12-31 23:59:60")}, "T:"},
      {K::DateTime, {T(" 2024-03-01")}, "T:"},
      {K::Date, {T("2024-02-30")}, "T:"},
      {K::Time, {T("24:00")}, "T:"},
      {K::DateTime, {T("2024-03-01 10:20:30.123456789123")}, "T:2024-03-01 10:20:30"},
      {K::DateTime, {F(1e300), T("unixepoch")}, "T:"},
      {K::DateTime, {F(std::nan("")), T("unixepoch")}, "T:"},
      {K::DateTime, {I(253402300800), T("auto")}, "T:"},
      {K::DateTime, {I(253402300799), T("auto")}, "T:9999-12-31 23:59:59"},
      {K::DateTime, {I(5373485)}, "T:"},
  });
}

TEST(DateTimeFunctions, NowAndCurrentTime) {
  // The clock runs on between calls, so only the shape of the results and the parts fixed by a
  // modifier can be compared.
  const std::string date = run(K::Date, {});
  ASSERT_EQ(date.size(), 12u);  // "T:" and YYYY-MM-DD
  EXPECT_EQ(date[6], '-');
  EXPECT_EQ(run(K::Time, {}).size(), 10u);
  // The Julian day of the current time has no predictable digits, so only its type is checked.
  EXPECT_TRUE(exec_datetime_function({}, DateTimeOutput{K::JulianDay, {}}).is_float());
  EXPECT_EQ(strf("%Y", {}).size(), 6u);
  // A text that is no time value makes every argument a modifier of the current time.
  EXPECT_EQ(run(K::Date, {T("start of month")}).substr(10), "01");
  EXPECT_EQ(run(K::Time, {T("START OF DAY")}), "T:00:00:00");
  // "now" may have blanks around it and any letter case, unlike a date, where a leading blank is
  // refused. From index 6 on, past "T:" and the four digits of the year, the text is month and
  // day.
  EXPECT_EQ(run(K::Date, {T(" NoW "), T("start of year")}).substr(6), "-01-01");
  // A NULL argument is not the same as no argument: it does not stand for the current time.
  EXPECT_EQ(strf("%Y", {N()}), "T:");
}

TEST(DateTimeModifiers, MonthsAndYears) {
  // A month shift keeps the day number and lets it run over: 2024-01-31 plus a month is 31
  // February, two days past the 29th, so 2 March. "floor" goes back to the last day of the month,
  // whether it stands before or after the shift, and changes nothing if no day ran over. In the
  // wide amounts, 4294967308 is 2^32 + 12 and would look like a single year if cut to 32 bits.
  // -3170004 months are 264167 years, which takes 2024 exactly to -262143; one month more falls
  // off the calendar.
  check({
      {K::Date, {T("2024-01-31"), T("+1 month")}, "T:2024-03-02"},
      {K::Date, {T("2024-01-31"), T("+1 month"), T("floor")}, "T:2024-02-29"},
      {K::Date, {T("2024-01-31"), T("floor"), T("+1 month")}, "T:2024-02-29"},
      {K::Date, {T("2024-01-31"), T("floor"), T("+1 month"), T("ceiling")}, "T:2024-03-02"},
      {K::Date, {T("2024-02-29"), T("+1 year")}, "T:2025-03-01"},
      {K::Date, {T("2024-02-29"), T("+1 year"), T("floor")}, "T:2025-02-28"},
      {K::Date, {T("2024-01-31"), T("+2 months")}, "T:2024-03-31"},
      {K::Date, {T("2024-01-31"), T("+2 months"), T("floor")}, "T:2024-03-31"},
      {K::Date, {T("2024-03-31"), T("-1 month")}, "T:2024-03-02"},
      {K::Date, {T("2024-01-31"), T("-13 months")}, "T:2022-12-31"},
      {K::DateTime, {T("2024-01-15 10:00:00.750"), T("+1 month"), T("subsec")}, "T:2024-02-15 10:00:00.750"},
      {K::DateTime, {T("2024-01-15 10:00:00.750"), T("+1 day"), T("subsec")}, "T:2024-01-16 10:00:00.750"},
      {K::DateTime, {T("2024-01-15 10:00:00.750"), T("+0 months"), T("subsec")}, "T:2024-01-15 10:00:00.750"},
      // Amounts are 64-bit: a shift of more than 2^32 months or years is refused, not wrapped.
      {K::Date, {T("2024-01-01"), T("+4294967296 years")}, "T:"},
      {K::Date, {T("2024-01-01"), T("+4294967308 months")}, "T:"},
      {K::Date, {T("2024-01-01"), T("-9223372036854775808 months")}, "T:"},
      {K::Date, {T("0000-01-15"), T("-9223372036854775808 months")}, "T:"},
      {K::Date, {T("0000-01-15"), T("+9223372036854775807 months")}, "T:"},
      {K::Date, {T("2024-01-31"), T("-3170004 months")}, "T:-262143-01-31"},
      {K::Date, {T("2024-01-31"), T("-3170005 months")}, "T:"},
      {K::Date, {T("2024-12-31"), T("-264167 years"), T("-11 months")}, "T:-262143-01-31"},
      {K::Date, {T("2024-01-01"), T("+9223372036854775807 years")}, "T:"},
      // The calendar's ends: years -262143 and 262142.
      {K::Date, {T("2024-01-01"), T("+260118 years"), T("-260118 years")}, "T:2024-01-01"},
      {K::Date, {T("2024-01-01"), T("+260119 years")}, "T:"},
      {K::Date, {T("2024-03-01"), T("-264167 years")}, "T:-262143-03-01"},
      {K::Date, {T("2024-03-01"), T("-264168 years")}, "T:"},
      {K::Date, {T("2024-03-01"), T("-264167 years"), T("-3 months")}, "T:"},
      {K::Date, {T("2024-03-01"), T("+12 months")}, "T:2025-03-01"},
  });
}

TEST(DateTimeModifiers, OffsetsAndShifts) {
  // In a date offset, years and months are applied first and days after them: 2024-03-31 plus a
  // month runs over to 1 May, and the day makes it 2 May; with "floor" it is 1 May. Days and
  // smaller units take fractions, months do not. A fraction of a second is kept in the value even
  // when not printed, and "subsec" makes it visible. "weekday 0" moves forward to the next Sunday
  // but leaves a Sunday alone. Amounts near the 64-bit limits must be refused without overflowing
  // when scaled to seconds.
  check({
      {K::Date, {T("2024-03-01"), T("+0001-02-03")}, "T:2025-05-04"},
      {K::Date, {T("2024-03-31"), T("+0000-01-01")}, "T:2024-05-02"},
      {K::Date, {T("2024-03-31"), T("+0000-01-01"), T("floor")}, "T:2024-05-01"},
      {K::Date, {T("2025-05-04"), T("-0001-02-03")}, "T:2024-03-01"},
      {K::Date, {T("2024-03-01"), T("+0000-00-05")}, "T:"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("+01:30")}, "T:2024-03-01 01:30:00"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("+01:30:00.999")}, "T:2024-03-01 01:30:00"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("+01:30:00.999"), T("subsec")}, "T:2024-03-01 01:30:00.999"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("-01:30:00.250"), T("subsec")}, "T:2024-02-29 22:29:59.750"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("+0000-01-01 00:00:00.750"), T("subsec")},
       "T:2024-04-02 00:00:00.750"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("-00:00:30")}, "T:2024-02-29 23:59:30"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("+25:00")}, "T:"},
      {K::DateTime, {T("2024-01-31 10:00:00"), T("+0000-01-01 02:00")}, "T:2024-03-03 12:00:00"},
      {K::DateTime, {T("2024-03-01 00:00:00"), T("+0000-01-01  02:00")}, "T:"},
      {K::DateTime, {T("2024-03-01"), T("+1.5 days")}, "T:2024-03-02 12:00:00"},
      {K::Date, {T("2024-03-01"), T("+1.5 months")}, "T:"},
      {K::Date, {T("2024-03-01"), T("1 fortnight")}, "T:"},
      {K::Date, {T("2024-03-01"), T("")}, "T:"},
      {K::Date, {T("2024-03-01"), T(" +1 DAYS ")}, "T:2024-03-02"},
      {K::Date, {T("2024-03-01"), I(1)}, "T:"},
      {K::DateTime, {T("2024-03-01"), T("-36 hours"), T("+90 minutes")}, "T:2024-02-28 13:30:00"},
      {K::DateTime, {T("2024-03-01"), T("+9223372036854775807 seconds")}, "T:"},
      {K::DateTime, {T("2024-03-01"), T("+9223372036854775807 hours")}, "T:"},
      {K::DateTime, {T("2024-03-01"), T("-9223372036854775808 days")}, "T:"},
      {K::Date, {T("2024-03-06"), T("weekday 0")}, "T:2024-03-10"},
      {K::Date, {T("2024-03-10"), T("weekday 0")}, "T:2024-03-10"},
      {K::Date, {T("2024-03-10"), T("weekday 7")}, "T:"},
      {K::Date, {T("2024-03-10"), T("weekday -1")}, "T:"},
      {K::DateTime, {T("2024-03-15 13:14:15"), T("start of month")}, "T:2024-03-01 00:00:00"},
      {K::DateTime, {T("2024-03-15 13:14:15"), T("start of year")}, "T:2024-01-01 00:00:00"},
      {K::DateTime, {T("2024-03-15 13:14:15.5"), T("start of day"), T("subsec")}, "T:2024-03-15 00:00:00.000"},
  });
}

TEST(DateTimeModifiers, NumericValueModifiers) {
  // "julianday" and "unixepoch" say how to read the raw number, so they work only directly after a
  // numeric value: behind another modifier, or on a date text, the result is empty. "auto" picks
  // the reading by size, Julian day for 2451545 and Unix time for 1700000000. Negative fractions
  // count back from the epoch: -1.5 is 23:59:58.500.
  check({
      {K::DateTime, {F(2460000.5), T("julianday")}, "T:2023-02-25 00:00:00"},
      {K::DateTime, {F(2460000.5), T("+1 day"), T("julianday")}, "T:"},
      {K::DateTime, {T("2023-02-25"), T("unixepoch")}, "T:"},
      {K::DateTime, {F(-1.5), T("unixepoch"), T("subsec")}, "T:1969-12-31 23:59:58.500"},
      {K::DateTime, {F(1.25), T("unixepoch"), T("subsec")}, "T:1970-01-01 00:00:01.250"},
      {K::DateTime, {I(1700000000), T("unixepoch"), T("unixepoch")}, "T:"},
      {K::DateTime, {I(2451545), T("auto")}, "T:2000-01-01 12:00:00"},
      {K::DateTime, {T("2024-03-01 12:00:00"), T("utc")}, "T:2024-03-01 12:00:00"},
  });
}

// Runs each test in a fixed time zone, so that the expected local times do not depend on the
// machine.
class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may not survive the setenv below. An
    // empty optional records that TZ was unset, which is not the same as set to an empty text.
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    // A rule-based zone needs no zone database: US Eastern with its daylight-saving rules.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // The C library takes up a changed TZ for certain only after tzset.
    tzset();
  }
  // Runs after a failed test too, so later tests in the same process get their own zone back.
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(LocalZone, LocaltimeAndUtc) {
  // Local time is four hours behind UTC in July and five in January. A second "localtime" has no
  // effect. On 2024-11-03 both 05:30 and 06:30 UTC read 01:30 local, so "utc" cannot choose and
  // gives an empty text. On 2024-03-10, 06:30 UTC is 01:30 local, and an hour more is 02:30, which
  // the clock skips.
  check({
      {K::DateTime, {T("2024-07-01 12:00:00"), T("localtime")}, "T:2024-07-01 08:00:00"},
      {K::DateTime, {T("2024-01-01 12:00:00"), T("localtime")}, "T:2024-01-01 07:00:00"},
      {K::DateTime, {T("2024-01-01 12:00:00"), T("localtime"), T("localtime")}, "T:2024-01-01 07:00:00"},
      {K::DateTime, {T("2024-07-01 12:00:00"), T("localtime"), T("utc")}, "T:2024-07-01 12:00:00"},
      // 01:30 happens twice on 2024-11-03 and not at all on 2024-03-10: no single UTC time.
      {K::DateTime, {T("2024-11-03 05:30:00"), T("localtime"), T("utc")}, "T:"},
      {K::DateTime, {T("2024-03-10 07:30:00"), T("localtime"), T("+0 hours"), T("utc")}, "T:2024-03-10 07:30:00"},
      {K::DateTime, {T("2024-03-10 06:30:00"), T("localtime"), T("+1 hour"), T("utc")}, "T:"},
  });
}

TEST(Strftime, Directives) {
  const Value t = T("2024-03-01 10:20:30");
  struct S { const char* format; Value v; const char* want; };
  // One bad directive empties the whole result, as "abc%" shows, and not just its own place. The
  // flags "-", "_" and "0" change the padding of single numbers and are refused on a compound such
  // as %F. %f cuts the fraction off, .1239 to .123, without rounding. The wanted text with "2024"
  // after \xA9 is split into two literals, since a hex escape would swallow the digits that follow
  // it.
  const S cases[] = {
      {"%Y-%m-%d %H:%M:%S", t, "T:2024-03-01 10:20:30"},
      {"%F %T", t, "T:2024-03-01 10:20:30"},
      {"%R|%j|%s", t, "T:10:20|061|1709288430"},
      {"%f", T("2024-03-01 10:20:30.1239"), "T:30.123"},
      {"%J", T("2000-01-01 12:00:00"), "T:2451545.000000000"},
      {"%0J", T("2000-01-01 12:00:00"), "T:002451545.000000000"},
      {"%_J", T("2000-01-01 12:00:00"), "T:  2451545.000000000"},
      {"%-J", T("2000-01-01 12:00:00"), "T:2451545.000000000"},
      {"%-d/%-m", T("2024-03-05"), "T:5/3"},
      {"%e", T("2024-03-05"), "T: 5"},
      {"%_H", T("2024-03-05 07:00"), "T: 7"},
      {"%s", T("1969-12-31 23:59:59"), "T:-1"},
      {"%s", T("1970-01-01 00:00:00.9"), "T:0"},
      {"%u %w", T("2024-03-10"), "T:7 0"},
      {"%I %p %P", T("2024-03-01 00:30"), "T:12 AM am"},
      {"%I %p %P", T("2024-03-01 12:30"), "T:12 PM pm"},
      {"%k|%l", T("2024-03-01 13:05"), "T:13| 1"},
      {"%U %W %V %G %g", T("2021-01-03"), "T:01 00 53 2020 20"},
      {"%U %W %V", T("2024-12-30"), "T:52 53 01"},
      {"plain text", t, "T:plain text"},
      {"", t, "T:"},
      {"100%%", t, "T:100%"},
      {"\xC3\xA9%Y", t,
       "T:\xC3\xA9"
       "2024"},
      {"%Y", T("-0001-01-01"), "T:-0001"},
      {"%-Y|%_Y", T("0042-01-01"), "T:42|  42"},
      {"%a", t, "T:"},
      {"%y", t, "T:"},
      {"%5d", t, "T:"},
      {"%-F", t, "T:"},
      {"abc%", t, "T:"},
      {"%_", t, "T:"},
      {"%-%", t, "T:"},
      {"%\xC3\xA9", t, "T:"},
  };
  for (const S& c : cases) EXPECT_EQ(strf(c.format, {c.v}), c.want) << c.format;
  // Years past 9999 are written with a sign.
  EXPECT_EQ(strf("%Y", {T("9999-12-31 23:59:59"), T("+1 second")}), "T:+10000");
}

TEST(DateTimeFunctions, UnixepochAndTimediff) {
  EXPECT_EQ(show(exec_unixepoch(T("1970-01-01 00:00:01.999"))), "I:1");
  // Rounds down and not towards zero: half a second before the epoch is -1.
  EXPECT_EQ(show(exec_unixepoch(T("1969-12-31 23:59:59.5"))), "I:-1");
  EXPECT_EQ(show(exec_unixepoch(T("2024-03-01"))), "I:1709251200");
  EXPECT_EQ(show(exec_unixepoch(T("x"))), "T:");
  EXPECT_EQ(show(exec_unixepoch(T("2016-12-31 23:59:60"))), "T:");
  EXPECT_TRUE(exec_unixepoch(T("now")).is_integer());

  struct D { std::vector<Value> args; const char* want; };
  // The first value minus the second, with one sign for the whole difference. A year counts as 365
  // days: 2023-03-01 to 2024-03-01 is 366 days, hence one year and one day. In the last row,
  // 5373483.5 days are 14721 years of 365 days, with 318.5 days left over; these stay in the day
  // field and the month field is 00.
  const D cases[] = {
      {{T("2024-03-02 12:00:00.250"), T("2024-03-01 00:00:00")}, "T:+0000-00-01 12:00:00.250"},
      {{T("2024-03-01 00:00:00"), T("2024-03-02 12:00:00.250")}, "T:-0000-00-01 12:00:00.250"},
      {{T("2024-03-01"), T("2023-03-01")}, "T:+0001-00-01 00:00:00.000"},
      {{T("2024-01-01 00:00:00.5"), T("2024-01-01 00:00:01")}, "T:-0000-00-00 00:00:00.500"},
      {{T("2024-01-01"), T("2024-01-01")}, "T:+0000-00-00 00:00:00.000"},
      {{T("2024-01-01"), T("x")}, "NULL"}, {{T("2024-01-01")}, "NULL"},
      {{T("9999-12-31"), I(0)}, "T:+14721-00-318 12:00:00.000"},
  };
  for (const D& c : cases) EXPECT_EQ(show(exec_timediff(c.args)), c.want);
}

TEST(DateTimeModifiers, ParseErrors) {
  struct P { const char* text; const char* want; };
  // The datetime functions turn these errors into an empty text, so the messages can be seen only
  // by calling the parser directly. The time message quotes the text without its sign.
  const P cases[] = {
      {"+1e1 days", "Modifier parsing error: Invalid number: +1e1"},
      {"+1.5 years", "Modifier parsing error: Invalid number: +1.5"},
      {"weekday 9", "Modifier parsing error: Weekday must be between 0 and 6"},
      {"1 fortnight", "Modifier parsing error: Invalid date/time offset format"},
      {"+2024-13-01", "Modifier parsing error: Invalid date format"},
      {"+1:2", "Modifier parsing error: Invalid time format: 1:2"},
      {"+1 2 3", "Modifier parsing error: Invalid date/time offset format"},
  };
  for (const P& c : cases) {
    EngineResult<Modifier> m = parse_modifier(c.text);
    // ASSERT, so that error() is never asked of a result that succeeded.
    ASSERT_FALSE(m.ok()) << c.text;
    EXPECT_EQ(m.error().to_string(), c.want);
  }
  EXPECT_EQ(parse_modifier("Start Of Month")->kind, Modifier::StartOfMonth);
  EXPECT_EQ(parse_modifier("subsecond")->kind, Modifier::Subsec);
  EXPECT_EQ(parse_modifier("-5 YEARS")->amount, -5);
}

}  // namespace
}  // namespace quorl::core
