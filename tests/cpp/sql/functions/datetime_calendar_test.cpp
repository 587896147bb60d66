// The date and time functions over the whole calendar they read, years before 0 included, through SQL,
// against a day count worked out here: the Julian day number by the Fliegel and Van Flandern formula with
// divisions that round down, and the calendar's own rules for weekdays, days of the year and leap years.
// And the times they read: a minute has the seconds 0 to 59.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "../api/select_cases.hpp"

namespace quorl {
namespace {

using testing::expect_selects;

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// The Julian day number (the day that begins at noon) of a date of the proleptic Gregorian calendar.
std::int64_t julian_day_number(std::int64_t y, std::int64_t m, std::int64_t d) {
  const std::int64_t a = (14 - m) / 12;
  const std::int64_t yy = y + 4800 - a;
  const std::int64_t mm = m + 12 * a - 3;
  return d + floor_div(153 * mm + 2, 5) + 365 * yy + floor_div(yy, 4) - floor_div(yy, 100) + floor_div(yy, 400) -
         32045;
}

bool leap(std::int64_t y) { return floor_mod(y, 4) == 0 && (floor_mod(y, 100) != 0 || floor_mod(y, 400) == 0); }

std::int64_t month_days(std::int64_t y, std::int64_t m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

std::string padded(std::int64_t v, std::size_t width) {
  std::string s = std::to_string(v);
  return std::string(s.size() < width ? width - s.size() : 0, '0') + s;
}

// Years 0 to 9999 in four digits; others with their sign, the digits padded to four.
std::string date_text(std::int64_t y, std::int64_t m, std::int64_t d) {
  const std::string year = y >= 0 && y <= 9999 ? padded(y, 4) : (y < 0 ? "-" : "+") + padded(y < 0 ? -y : y, 4);
  return year + "-" + padded(m, 2) + "-" + padded(d, 2);
}

// The shortest text of a double; the Julian days here are halves, which the engine writes the same way.
std::string shown(double x) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

TEST(DatetimeCalendar, DayCountsWeekdaysAndRoundTripsOverTheCalendar) {
  auto c = testing::memory_connection();
  std::vector<std::int64_t> years = {-4712, -4701, -4700, -1601, -401, -400, -399, -101, -100, -99, -5, -4,
                                     -1,    0,     1,     4,     100,  1582, 1600, 1900, 1969, 1970, 2000, 9998};
  for (std::int64_t y = -4699; y < 9998; y += 173) years.push_back(y);
  int checked = 0;
  for (std::int64_t y : years) {
    for (std::int64_t m = 1; m <= 12; ++m) {
      for (std::int64_t d : {std::int64_t{1}, month_days(y, m)}) {
        const std::int64_t jdn = julian_day_number(y, m, d);
        const double jd = static_cast<double>(jdn) - 0.5;
        const std::string t = date_text(y, m, d);
        const std::int64_t weekday = floor_mod(jdn + 1, 7);  // 0 Sunday
        const std::int64_t day_of_year = jdn - julian_day_number(y, 1, 1) + 1;
        const std::int64_t unix = (jdn - 2440588) * 86400;
        // The day before, for a time half a second before midnight.
        std::int64_t py = y, pm = m, pd = d - 1;
        if (pd == 0) {
          pm = m == 1 ? 12 : m - 1;
          py = m == 1 ? y - 1 : y;
          pd = month_days(py, pm);
        }
        const std::string q = "'" + t + "'";
        const std::string sql =
            "SELECT julianday(" + q + "), CAST(strftime('%J', " + q + ") AS REAL), date(julianday(" + q +
            ")), datetime(julianday(" + q + " || ' 10:20:30.250'), 'subsec'), datetime(julianday(" + q +
            " || ' 23:59:59.750')), strftime('%w %j', " + q + "), unixepoch(" + q + "), julianday(date(" + q +
            ", 'weekday 0')), julianday(date(" + q + ", 'start of year')), datetime(unixepoch(" + q +
            ") - 0.5, 'unixepoch', 'subsec'), date(" + q + ", '-1 day')";
        const std::string want = shown(jd) + "|" + shown(jd) + "|" + t + "|" + t + " 10:20:30.250|" + t +
                                 " 23:59:59|" + std::to_string(weekday) + " " + padded(day_of_year, 3) + "|" +
                                 std::to_string(unix) + "|" + shown(jd + static_cast<double>((7 - weekday) % 7)) +
                                 "|" + shown(static_cast<double>(julian_day_number(y, 1, 1)) - 0.5) + "|" +
                                 date_text(py, pm, pd) + " 23:59:59.500|" + date_text(py, pm, pd);
        EXPECT_EQ(testing::query_text(*c, sql), want) << sql;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 2000);
}

// Julian days and Unix times with a fraction before 1970 lie between the second below them and the next,
// as after 1970: read back, a time keeps its second.
TEST(DatetimeCalendar, FractionsBeforeNineteenSeventy) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"julianday('-0100-03-01'), date(julianday('-0100-03-01')), strftime('%J', '-0100-03-01')",
       "1684594.5|-0100-03-01|1684594.500000000"},
      {"datetime(julianday('-0100-03-01 10:20:30.5')), datetime(julianday('1969-12-31 23:59:59.25'))",
       "-0100-03-01 10:20:30|1969-12-31 23:59:59"},
      {"time(julianday('1969-12-31 23:59:59.25'), 'subsec'), datetime(julianday('-0001-12-31 23:59:59'))",
       "23:59:59.250|-0001-12-31 23:59:59"},
      {"datetime(-1.5, 'unixepoch'), datetime(-0.5, 'unixepoch', 'subsec'), datetime(-86400.25, 'unixepoch')",
       "1969-12-31 23:59:58|1969-12-31 23:59:59.500|1969-12-30 23:59:59"},
      {"datetime(julianday('2024-03-01 10:20:30')), time(julianday('2024-03-01 10:20:30.123'), 'subsec')",
       "2024-03-01 10:20:30|10:20:30.123"},
  });
}

// A minute has the seconds 0 to 59: a time with second 60 is no time, whatever modifiers follow; a
// fraction that rounds up to a whole second starts the next second.
TEST(DatetimeCalendar, SecondSixtyIsNoTime) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"time('00:59:60.39'), time('00:59:60.39', '+1 seconds'), time('00:59:60', '-1 seconds')", "||"},
      {"datetime('2016-12-31 23:59:60'), datetime('2016-12-31T23:59:60Z'), "
       "datetime('2016-12-31T23:59:60+01:00')",
       "||"},
      {"julianday('2016-12-31 23:59:60'), unixepoch('2016-12-31 23:59:60'), strftime('%S', '10:00:60')",
       "||"},
      {"time('00:00:00', '+00:00:60'), time('00:00:00', '+00:00:60.000'), time('12:00', '+00:01:60')", "||"},
      {"time('00:59:59.999', 'subsec'), time('00:00:00', '+00:00:59'), time('23:59:59', '+1 seconds')",
       "00:59:59.999|00:00:59|00:00:00"},
      {"datetime(59.9999999999, 'unixepoch'), datetime(59.9996, 'unixepoch', 'subsec')",
       "1970-01-01 00:01:00|1970-01-01 00:00:59.999"},
  });
}

// The date of Julian day number j (j > 0), the inverse of julian_day_number.
struct Civil {
  std::int64_t y, m, d;
};
Civil civil_of(std::int64_t j) {
  std::int64_t l = j + 68569;
  const std::int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t k = 80 * l / 2447;
  const std::int64_t d = l - 2447 * k / 80;
  l = k / 11;
  return {100 * (n - 49) + i + l, k + 2 - 12 * l, d};
}

// Day d of month m of year y, where the month may be shorter: its last day and the days beyond it.
Civil spilled(std::int64_t y, std::int64_t m, std::int64_t d) {
  const std::int64_t last = month_days(y, m);
  if (d <= last) return {y, m, d};
  return civil_of(julian_day_number(y, m, last) + d - last);
}

// The calendar shift of the month and year modifiers: the whole count of months in one move, then the
// day, which spills past the end of a shorter month once (or, under floor, stops at its last day). A
// month the shift only passes through plays no part.
Civil shifted_months(Civil c, std::int64_t years, std::int64_t months, bool floor = false) {
  const std::int64_t index = c.y * 12 + (c.m - 1) + years * 12 + months;
  const std::int64_t y = floor_div(index, 12), m = floor_mod(index, 12) + 1;
  if (floor) return {y, m, std::min(c.d, month_days(y, m))};
  return spilled(y, m, c.d);
}

// Month and year shifts move the date and keep the time of day whole, its fraction of a second too, as
// day shifts do: datetime with subsec, julianday and strftime('%f') against the shift worked out here, over
// a generated sweep of dates (month ends and leap days included), times and fractions. A month forth and
// back (and a year) gives the time value back whenever its day exists in both months.
TEST(DatetimeCalendar, MonthAndYearShiftsKeepTheFractionOfASecond) {
  auto c = testing::memory_connection();
  struct Shift {
    const char* text;
    std::int64_t years, months, days, seconds;
  };
  const Shift shifts[] = {
      {"+1 month", 0, 1, 0, 0},    {"+2 months", 0, 2, 0, 0},  {"-1 month", 0, -1, 0, 0},
      {"-13 months", -1, -1, 0, 0}, {"+12 months", 1, 0, 0, 0}, {"+25 months", 2, 1, 0, 0},
      {"+1 year", 1, 0, 0, 0},     {"-1 year", -1, 0, 0, 0},   {"+4 years", 4, 0, 0, 0},
      {"+0001-01-01 01:00", 1, 1, 1, 3600}, {"-0000-02-03 10:30", 0, -2, -3, -37800},
      {"+0002-11-30 23:59:59", 2, 11, 30, 86399},
  };
  const std::int64_t years[] = {1, 1600, 1900, 1999, 2000, 2023, 2024, 2100, 9990};
  const char* fractions[] = {".125", ".999", ".001"};
  const std::int64_t millis[] = {125, 999, 1};
  int checked = 0, round_trips = 0;
  for (std::int64_t y : years) {
    for (std::int64_t m = 1; m <= 12; ++m) {
      for (std::int64_t d : {std::int64_t{1}, std::int64_t{15}, std::int64_t{28}, std::int64_t{29},
                             std::int64_t{30}, std::int64_t{31}}) {
        if (d > month_days(y, m)) continue;
        const std::size_t f = static_cast<std::size_t>(checked) % 3;
        const std::int64_t second_of_day = (d * 3607 + m * 61) % 86400;
        auto clock = [](std::int64_t s) {
          return padded(s / 3600, 2) + ":" + padded(s / 60 % 60, 2) + ":" + padded(s % 60, 2);
        };
        const std::string x = date_text(y, m, d) + " " + clock(second_of_day) + fractions[f];
        for (const Shift& s : shifts) {
          const Civil moved = shifted_months({y, m, d}, s.years, s.months);
          std::int64_t jdn = julian_day_number(moved.y, moved.m, moved.d) + s.days;
          std::int64_t seconds = second_of_day + s.seconds;
          jdn += floor_div(seconds, 86400);
          seconds = floor_mod(seconds, 86400);
          const Civil when = civil_of(jdn);
          const std::string want = date_text(when.y, when.m, when.d) + " " + clock(seconds) + fractions[f];
          const double julian =
              static_cast<double>(jdn) - 0.5 + (static_cast<double>(seconds) + millis[f] / 1000.0) / 86400;
          const std::string q = "'" + x + "', '" + s.text + "'";
          const std::string sql = "SELECT datetime(" + q + ", 'subsec'), strftime('%f', " + q + "), julianday(" +
                                  q + ") - " + shown(julian);
          auto rows = testing::query_rows(*c, sql);
          ASSERT_TRUE(rows.ok()) << sql;
          const std::string row = rows->at(0);
          const std::size_t bar = row.rfind('|');
          EXPECT_EQ(row.substr(0, bar), want + "|" + want.substr(want.size() - 6)) << sql;
          EXPECT_LT(std::abs(std::stod(row.substr(bar + 1))), 1e-8) << sql;  // a millisecond is 1.2e-8 days
          ++checked;
        }
        // Forth and back: a month, and a year, whenever the day exists in the month reached.
        for (const auto& [forth, back, dy, dm] :
             {std::tuple{"+1 month", "-1 month", 0, 1}, {"-1 month", "+1 month", 0, -1},
              {"+1 year", "-1 year", 1, 0}, {"-1 year", "+1 year", -1, 0}}) {
          std::int64_t ty = y + dy, tm = m + dm;
          if (tm == 13) tm = 1, ++ty;
          if (tm == 0) tm = 12, --ty;
          if (d > month_days(ty, tm)) continue;
          EXPECT_EQ(testing::query_text(*c, "SELECT datetime('" + x + "', '" + forth + "', '" + back + "', 'subsec')"),
                    x)
              << forth << " " << back;
          ++round_trips;
        }
      }
    }
  }
  EXPECT_GT(checked, 5000);
  EXPECT_GT(round_trips, 1500);
}

// The time of day `ms` milliseconds after midnight, with its milliseconds: HH:MM:SS.SSS.
std::string clock_ms(std::int64_t ms) {
  const std::int64_t s = ms / 1000;
  return padded(s / 3600, 2) + ":" + padded(s / 60 % 60, 2) + ":" + padded(s % 60, 2) + "." + padded(ms % 1000, 3);
}

// Offsets with a fraction of a second keep it to the millisecond in every form: '+HH:MM:SS.SSS' and
// '-HH:MM:SS.SSS', '+YYYY-MM-DD HH:MM:SS.SSS' and its negative, and a count of seconds, minutes, hours or
// days with a fraction, against the shift worked out here over a sweep of dates (month ends, leap days,
// years before 1970 and before 0) and times with milliseconds. A count written with three decimals is a
// whole number of milliseconds of every unit, so the sum here is exact.
TEST(DatetimeCalendar, OffsetsKeepTheFractionOfASecond) {
  auto c = testing::memory_connection();
  constexpr std::int64_t kDayMs = 86'400'000;
  const std::int64_t times[] = {500, 1, 999, 5'400'999, 86'399'999, 45'296'250};  // below a day
  struct Unit {
    const char* name;
    std::int64_t ms;
  };
  const Unit units[] = {{"seconds", 1000}, {"second", 1000},        {"minutes", 60'000},
                        {"hours", 3'600'000}, {"days", kDayMs},     {"day", kDayMs}};
  const std::int64_t thousandths[] = {500, 1, 999, 1500, 250, 2718, 36'001, 123'456};
  struct DateTimeOffset {
    const char* date;
    std::int64_t years, months, days;
  };
  const DateTimeOffset date_parts[] = {{"0000-01-01", 0, 1, 1}, {"0001-02-03", 1, 2, 3}, {"0000-11-30", 0, 11, 30}};
  const std::int64_t years[] = {-1, 0, 1969, 1970, 2000, 2023, 2024};
  int checked = 0;
  for (std::int64_t y : years) {
    for (std::int64_t m : {1, 2, 3, 12}) {
      for (std::int64_t d : {std::int64_t{1}, std::int64_t{28}, month_days(y, m)}) {
        const std::int64_t start_ms = ((d * 3607 + m * 61) % 86400) * 1000 + floor_mod(y * 7 + m * 13 + d, 1000);
        const std::string x = "'" + date_text(y, m, d) + " " + clock_ms(start_ms) + "'";
        // The date-time `offset_ms` after day `jdn` at `ms` into it, as datetime(..., 'subsec') writes it.
        auto shown_at = [](std::int64_t jdn, std::int64_t ms) {
          const Civil when = civil_of(jdn + floor_div(ms, kDayMs));
          return date_text(when.y, when.m, when.d) + " " + clock_ms(floor_mod(ms, kDayMs));
        };
        auto check = [&](const std::string& offset, const std::string& want) {
          const std::string sql = "SELECT datetime(" + x + ", '" + offset + "', 'subsec')";
          EXPECT_EQ(testing::query_text(*c, sql), want) << sql;
          ++checked;
        };
        const std::int64_t jdn = julian_day_number(y, m, d);
        for (std::int64_t t : times) {
          for (std::int64_t sign : {1, -1}) {
            check((sign > 0 ? "+" : "-") + clock_ms(t), shown_at(jdn, start_ms + sign * t));
            for (const DateTimeOffset& o : date_parts) {
              const Civil moved = shifted_months({y, m, d}, sign * o.years, sign * o.months);
              check((sign > 0 ? "+" : "-") + std::string(o.date) + " " + clock_ms(t),
                    shown_at(julian_day_number(moved.y, moved.m, moved.d) + sign * o.days, start_ms + sign * t));
            }
          }
        }
        for (const Unit& u : units) {
          for (std::int64_t t : thousandths) {
            for (std::int64_t sign : {1, -1}) {
              const std::string count = std::to_string(t / 1000) + "." + padded(t % 1000, 3);
              check((sign > 0 ? "+" : "-") + count + " " + u.name, shown_at(jdn, start_ms + sign * t * u.ms / 1000));
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 5000);
}

// The forms the sweep above does not write: the shapes of a count (no sign, no whole digits, a
// fraction of more than three digits, which rounds to the nearest millisecond with halves away from zero),
// julianday and time of a fractional shift, and the counts that stay refused (a fraction of a month or a
// year, an exponent).
TEST(DatetimeCalendar, FractionalCountsRoundToTheMillisecond) {
  auto c = testing::memory_connection();
  const std::string x = "'2024-03-01 00:00:00'";
  expect_selects(*c, {
      {"datetime(" + x + ", '+00:00:00.500', 'subsec'), datetime(" + x + ", '+0.5 seconds', 'subsec')",
       "2024-03-01 00:00:00.500|2024-03-01 00:00:00.500"},
      {"datetime(" + x + ", '1.5 days', 'subsec'), datetime(" + x + ", '.25 hours', 'subsec'), datetime(" + x +
           ", '+2. minutes', 'subsec')",
       "2024-03-02 12:00:00.000|2024-03-01 00:15:00.000|2024-03-01 00:02:00.000"},
      {"datetime(" + x + ", '+0.0005 seconds', 'subsec'), datetime(" + x + ", '-0.0005 seconds', 'subsec'), "
           "datetime(" + x + ", '+0.00049999 seconds', 'subsec'), datetime(" + x + ", '-0.0004999 seconds', 'subsec')",
       "2024-03-01 00:00:00.001|2024-02-29 23:59:59.999|2024-03-01 00:00:00.000|2024-03-01 00:00:00.000"},
      // 1e-8 days is 0.864 ms; 1/3 of a minute is 20 s; the digits past the eighteenth are not read.
      {"datetime(" + x + ", '+0.00000001 days', 'subsec'), datetime(" + x +
           ", '+0.333333333333333333333 minutes', 'subsec'), datetime(" + x + ", '-0.0000000115740 days', 'subsec')",
       "2024-03-01 00:00:00.001|2024-03-01 00:00:20.000|2024-02-29 23:59:59.999"},
      {"julianday(" + x + ", '+0.25 days'), julianday(" + x + ", '-0.25 days'), time('10:00', '+1.5 hours')",
       "2460370.75|2460370.25|11:30:00"},
      {"datetime('1970-01-01 00:00:00.250', '-0.5 seconds', 'subsec'), strftime('%f', '00:00:01', '-0.001 seconds')",
       "1969-12-31 23:59:59.750|00.999"},
      {"date(" + x + ", '+1.5 months'), date(" + x + ", '+0.5 years'), date(" + x + ", '+1e1 seconds'), date(" + x +
           ", '+1.5.0 days'), date(" + x + ", '+. days')",
       "||||"},
      // The calendar's ends hold for fractional shifts as for whole ones.
      {"datetime('9999-12-31 23:59:59', '+0.999 seconds', 'subsec'), datetime('9999-12-31 23:59:59', '+1 second'), "
       "datetime('9999-12-31 23:59:59', '+1.001 seconds')",
       "9999-12-31 23:59:59.999|+10000-01-01 00:00:00|"},
      {"datetime(" + x + ", '+9223372036854775807.5 seconds'), datetime(" + x + ", '+99999999999999999999.5 days')",
       "|"},
  });
}

// Shifts by months and years from the last days of months (and the days before them), in every form that
// moves a date by months: 'N months', 'N years', '+YYYY-MM-DD' and '+YYYY-MM-DD HH:MM:SS', forward and
// back, under ceiling (the default) and floor, over leap and common years, against the shift worked out
// here. The forms agree, and a shift of many months lands where a shift of one month from the month
// before the target would.
TEST(DatetimeCalendar, MonthEndShiftsMoveTheWholeCountOfMonthsAtOnce) {
  auto c = testing::memory_connection();
  const std::int64_t years[] = {-1, 0, 1900, 2000, 2023, 2024};
  const std::int64_t counts[] = {1, 2, 3, 5, 9, 11, 13, 14, 23, 25, 48};
  int checked = 0;
  for (std::int64_t y : years) {
    for (std::int64_t m = 1; m <= 12; ++m) {
      for (std::int64_t back = 0; back < 4; ++back) {
        const std::int64_t d = month_days(y, m) - back;
        const std::string x = "'" + date_text(y, m, d) + "'";
        for (std::int64_t n : counts) {
          for (std::int64_t sign : {1, -1}) {
            const std::string sn = sign > 0 ? "+" : "-";
            // The offset forms need a month field of 1 to 12 and a day of 1 to 31: n months and one day.
            const std::string offset = sn + padded(n / 12, 4) + "-" + padded(n % 12, 2) + "-01";
            for (bool floor : {false, true}) {
              const std::string mode = floor ? "'floor'" : "'ceiling'";
              const Civil by_months = shifted_months({y, m, d}, 0, sign * n, floor);
              const std::int64_t offset_day = julian_day_number(by_months.y, by_months.m, by_months.d) + sign;
              std::string sql = "SELECT date(" + x + ", '" + sn + std::to_string(n) + " months', " + mode + ")";
              std::string want = date_text(by_months.y, by_months.m, by_months.d);
              if (n % 12 != 0) {
                const Civil o = civil_of(offset_day);
                sql += ", date(" + x + ", '" + offset + "', " + mode + "), date(" + x + ", '" + offset +
                       " 00:00:00', " + mode + ")";
                want += "|" + date_text(o.y, o.m, o.d) + "|" + date_text(o.y, o.m, o.d);
              }
              if (n <= 4) {
                const Civil by_years = shifted_months({y, m, d}, sign * n, 0, floor);
                sql += ", date(" + x + ", '" + sn + std::to_string(n) + " years', " + mode + ")";
                want += "|" + date_text(by_years.y, by_years.m, by_years.d);
              }
              EXPECT_EQ(testing::query_text(*c, sql), want) << sql;
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 5000);
}

// The cases of the sweep above that a step-by-step shift got wrong, written out; and the amounts that
// are no whole number of months or years, which no form takes.
TEST(DatetimeCalendar, MonthShiftsFromTheMonthsEnd) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"date('2024-05-31', '+2 months'), date('2024-01-31', '+2 months'), date('2023-06-29', '-9 months')",
       "2024-07-31|2024-03-31|2022-09-29"},
      {"date('2024-02-29', '+13 months'), date('2023-10-31', '+2 months', 'floor'), "
       "date('2024-01-31', '+1 month'), date('2024-01-31', '+1 month', 'floor')",
       "2025-03-29|2023-12-31|2024-03-02|2024-02-29"},
      {"date('2024-03-31', '+0000-01-01'), date('2024-03-31', '+0000-01-01 00:00:00'), "
       "date('2024-03-31', '+0000-01-01', 'floor'), date('2024-03-31', '+0000-01-01 00:00', 'floor')",
       "2024-05-02|2024-05-02|2024-05-01|2024-05-01"},
      {"date('2024-01-31', '+0001-01-01'), date('2024-01-31', '+13 months', '+1 day'), "
       "date('2025-03-31', '-0001-01-01'), date('2024-02-29', '-0004-00-01')",
       "2025-03-04|2025-03-04|2024-03-01|"},
      {"date('2024-01-31', '+1.5 months'), date('2024-01-31', '+0.5 years'), date('2024-01-31', '1e1 months')",
       "||"},
  });
}

}  // namespace
}  // namespace quorl
