// The modifiers of the date and time functions ('+1 day', 'start of month', 'weekday 0', 'localtime' ...):
// parse_modifier reads one, apply_modifiers applies a run of them left to right. Failures are
// InvalidModifier errors, which the date and time functions turn into the empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sql/core/datetime/naive_datetime.hpp"
#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

struct Modifier {
  enum Kind : std::uint8_t {
    Days, Hours, Minutes, Seconds, Months, Years, TimeOffset, DateOffset, DateTimeOffset, Ceiling, Floor,
    StartOfMonth, StartOfYear, StartOfDay, Weekday, UnixEpoch, JulianDay, Auto, Localtime, Utc, Subsec,
  };
  Kind kind;
  // Months and Years: the signed whole count; Weekday: 0 (Sunday) to 6.
  std::int64_t amount = 0;
  // DateOffset and DateTimeOffset: the signed calendar parts.
  std::int32_t years = 0, months = 0, days = 0;
  // Days, Hours, Minutes, Seconds, TimeOffset and DateTimeOffset: the signed time shift, a whole number
  // of milliseconds (a count of days may have a fraction: '+1.5 days' is 36 hours).
  TimeSpan shift;
};

// One modifier text: white space trimmed, case folded. Fails with "Invalid date/time offset format",
// "Weekday must be between 0 and 6", "Invalid number: ...", "Invalid date format", "Invalid time
// format: ..." or "Invalid date/time offset: result out of range".
EngineResult<Modifier> parse_modifier(std::string_view text);

// Moves d by 12 * years + months calendar months in one move. A day the target month lacks spills into
// the month after (2024-01-31 plus one month is 2024-03-02, plus two months 2024-03-31) or, with `floor`,
// stops at the target month's last day. Keeps the time of day whole, nanoseconds included. Fails with
// "Invalid date offset" outside the calendar.
EngineResult<NaiveDateTime> add_years_months(const NaiveDateTime& d, std::int64_t years, std::int64_t months,
                                             bool floor);

struct ModifiedDateTime {
  NaiveDateTime value;
  bool subsec;
};

// Applies `modifiers` (Text values) to `d` from left to right. `numeric_value` is the time value's number
// when it was an Integer or Float (unixepoch and julianday are allowed only right after one). A modifier
// that is not a Text fails without a message.
EngineResult<ModifiedDateTime> apply_modifiers(const NaiveDateTime& d, std::span<const Value> modifiers,
                                               std::optional<double> numeric_value);

}  // namespace quorl::core
