/*
 * Reads named parts out of an instant and cuts an instant down to the start of a calendar unit.
 * Both jobs compare the name against a fixed chain of spellings, then compute from the civil date,
 * the clock reading and the nanosecond count. That count can reach 1,999,999,999 in a leap second,
 * so the formulas differ in whether they keep or drop the extra second. is_trunc_unit has to be
 * asked before truncate_to_unit, which has no answer of its own for an unknown name.
 */
#include "sql/extensions/time/time_fields.hpp"

#include <array>

#include "sql/extensions/time/time_arithmetic.hpp"

namespace quorl::core {

using meridra::common::Err;

std::optional<std::variant<std::int64_t, double>> get_time_field(const NaiveDateTime& t, std::string_view name) {
  const CivilDate& d = t.date();
  const std::int64_t year = d.year();
  const std::int64_t nanos = t.nanos();
  using V = std::variant<std::int64_t, double>;
  // Plain integer division, not ordinal counting: the year 2024 gives millennium 2, century 20 and
  // decade 202.
  if (name == "millennium") return V{year / 1000};
  if (name == "century") return V{year / 100};
  if (name == "decade") return V{year / 10};
  if (name == "year") return V{year};
  // Months 1 to 3 give 1 and months 10 to 12 give 4; May is (5 + 2) / 3 = 2.
  if (name == "quarter") return V{static_cast<std::int64_t>((d.month() + 2) / 3)};
  if (name == "month") return V{static_cast<std::int64_t>(d.month())};
  if (name == "day") return V{static_cast<std::int64_t>(d.day())};
  if (name == "hour") return V{static_cast<std::int64_t>(t.hour())};
  if (name == "minute") return V{static_cast<std::int64_t>(t.minute())};
  // The full nanosecond count is added, so a leap second reads past 60: second 59 with
  // 1,500,000,000 ns gives 60.5.
  if (name == "second") return V{static_cast<double>(t.second()) + static_cast<double>(nanos) / 1e9};
  // The remainder drops the leap-second excess, so this and the two finer fields stay within one
  // second: 1,250,000,000 ns gives 250 ms.
  if (name == "millisecond" || name == "milli") return V{nanos / 1'000'000 % 1000};
  if (name == "microsecond" || name == "micro") return V{nanos / 1000 % 1'000'000};
  if (name == "nanosecond" || name == "nano") return V{nanos % kNanosPerSecond};
  if (name == "isoyear") return V{static_cast<std::int64_t>(d.iso_week().year)};
  if (name == "isoweek") return V{static_cast<std::int64_t>(d.iso_week().week)};
  // isodow numbers the days as weekday does, Sunday 0.
  if (name == "isodow" || name == "weekday") return V{static_cast<std::int64_t>(d.weekday_from_sunday())};
  if (name == "yearday") return V{static_cast<std::int64_t>(d.day_of_year())};
  if (name == "epoch") return V{static_cast<double>(t.unix_seconds()) + static_cast<double>(nanos) / 1e9};
  return std::nullopt;
}

namespace {

constexpr std::array<std::string_view, 15> kUnits = {"millennium", "century", "decade", "year", "quarter",
                                                     "month", "week", "day", "hour", "minute", "second",
                                                     "millisecond", "milli", "microsecond", "micro"};

}  // namespace

bool is_trunc_unit(std::string_view name) noexcept {
  for (std::string_view u : kUnits) {
    if (u == name) return true;
  }
  return false;
}

TimeResult<NaiveDateTime> truncate_to_unit(const NaiveDateTime& t, std::string_view name) {
  // Below a second only the nanoseconds change, so a leap second stays one.
  if (name == "millisecond" || name == "milli")
    return t.with_time(t.seconds_of_day(), t.nanos() - t.nanos() % 1'000'000);
  if (name == "microsecond" || name == "micro") return t.with_time(t.seconds_of_day(), t.nanos() - t.nanos() % 1000);
  const CivilDate& d = t.date();
  const std::int64_t y = d.year();
  const std::int64_t m = d.month();
  if (name == "millennium") return build_time(y / 1000 * 1000, 1, 1, 0, 0, 0, 0);
  if (name == "century") return build_time(y / 100 * 100, 1, 1, 0, 0, 0, 0);
  if (name == "decade") return build_time(y / 10 * 10, 1, 1, 0, 0, 0, 0);
  if (name == "year") return build_time(y, 1, 1, 0, 0, 0, 0);
  // The month is counted from zero to find its group of three: August gives (8 - 1) / 3 * 3 + 1 =
  // 7, so July.
  if (name == "quarter") return build_time(y, (m - 1) / 3 * 3 + 1, 1, 0, 0, 0, 0);
  if (name == "month") return build_time(y, m, 1, 0, 0, 0, 0);
  if (name == "day" || name == "week") {
    MERIDRA_TRY(const NaiveDateTime day, build_time(y, m, d.day(), 0, 0, 0, 0));
    if (name == "day") return day;
    // Back to the Monday that begins the ISO 8601 week.
    const std::int64_t back = (d.weekday_from_sunday() + 6) % 7;
    // A Sunday (0) goes back 6 days and a Monday (1) goes back 0. Near the lower end of the
    // calendar the Monday may not exist, which becomes an error.
    const auto monday = add_checked_seconds(day, -back * 86'400);
    if (!monday) return Err{TimeError::TimeCreationError};
    return *monday;
  }
  const std::int64_t hour = t.hour();
  const std::int64_t minute = t.minute();
  if (name == "hour") return build_time(y, m, d.day(), hour, 0, 0, 0);
  if (name == "minute") return build_time(y, m, d.day(), hour, minute, 0, 0);
  // What is left is "second"; any name that skipped is_trunc_unit would also end up here.
  return build_time(y, m, d.day(), hour, minute, t.second(), 0);
}

}  // namespace quorl::core
