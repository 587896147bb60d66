#include "sql/core/functions/datetime_modifiers.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "sql/core/datetime/local_zone.hpp"
#include "sql/core/datetime/pattern_parse.hpp"
#include "sql/core/functions/datetime_value.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

Err<EngineError> fail(std::string message) {
  return Err{EngineError(EngineError::Kind::InvalidModifier, std::move(message))};
}

EngineResult<std::int64_t> parse_offset_number(std::string_view text) {
  std::optional<std::int64_t> n = meridra::common::parse_int64(meridra::common::trim_unicode_whitespace(text));
  if (!n) return fail("Invalid number: " + std::string(text));
  return *n;
}

EngineResult<CivilDate> parse_offset_date(std::string_view text) {
  std::optional<CivilDate> d = parse_date(text, "%Y-%m-%d");
  if (!d) return fail("Invalid date format");
  return *d;
}

// The time of day an offset is written as ('01:30', '01:30:00', '01:30:00.250'), as a span from midnight
// with its milliseconds.
EngineResult<TimeSpan> parse_offset_time(std::string_view text) {
  std::string_view pattern;
  switch (text.size()) {
    case 5: pattern = "%H:%M"; break;
    case 8: pattern = "%H:%M:%S"; break;
    case 12: pattern = "%H:%M:%S.%3f"; break;
    default: return fail("Invalid time format: " + std::string(text));
  }
  std::optional<TimeOfDay> t = parse_time_of_day(text, pattern);
  // A second 60 is no time of day here either (as a leap second it would count as 59).
  if (!t || t->nanos >= NaiveDateTime::kNanosPerSecond) return fail("Invalid time format: " + std::string(text));
  return TimeSpan{static_cast<std::int64_t>(t->seconds_of_day), static_cast<std::int32_t>(t->nanos)};
}

// -span; requires: span.seconds > INT64_MIN
TimeSpan negated(TimeSpan span) {
  if (span.nanos == 0) return {-span.seconds, 0};
  return {-span.seconds - 1, static_cast<std::int32_t>(NaiveDateTime::kNanosPerSecond) - span.nanos};
}

// A count of a unit `unit_seconds` long ('3', '-1.5', '.25' of ' days') as a span: a plain decimal
// without exponent, its whole part within 64 bits, times the unit in exact decimal arithmetic, rounded
// to the nearest millisecond (halves away from zero, so a shift back mirrors the shift forth): the
// resolution the date and time values are read and shown in. Fraction digits past the eighteenth move
// the count by less than a nanosecond of any unit and are not read.
EngineResult<TimeSpan> parse_offset_count(std::string_view text, std::int64_t unit_seconds) {
  const std::string_view t = meridra::common::trim_unicode_whitespace(text);
  const std::optional<std::size_t> whole_digits = meridra::common::plain_decimal_whole_digits(t);
  if (!whole_digits) return fail("Invalid number: " + std::string(text));
  const bool negative = t[0] == '-';
  const std::size_t start = t[0] == '-' || t[0] == '+' ? 1 : 0;
  const std::string_view whole = t.substr(start, *whole_digits);
  std::string_view fraction = t.substr(start + whole.size());
  if (!fraction.empty()) fraction.remove_prefix(1);
  fraction = fraction.substr(0, std::min<std::size_t>(fraction.size(), 18));
  // The whole part's bound is the one of a count written without a fraction: the 64-bit range.
  unsigned __int128 count = 0;
  for (char c : whole) count = std::min<unsigned __int128>(count * 10 + static_cast<unsigned>(c - '0'), 1ULL << 63);
  if (count > (1ULL << 63) - (negative ? 0 : 1)) return fail("Invalid number: " + std::string(text));
  std::uint64_t numerator = 0, denominator = 1;
  for (char c : fraction) {
    numerator = numerator * 10 + static_cast<std::uint64_t>(c - '0');
    denominator *= 10;
  }
  const unsigned __int128 unit_ms = static_cast<unsigned __int128>(unit_seconds) * 1000;
  const unsigned __int128 ms =
      count * unit_ms + (2 * static_cast<unsigned __int128>(numerator) * unit_ms + denominator) / (2 * denominator);
  // Far beyond the calendar's span; NaiveDateTime::add refuses what is left between.
  if (ms / 1000 > static_cast<unsigned __int128>(INT64_MAX / 2)) {
    return fail("Invalid date/time offset: result out of range");
  }
  const TimeSpan span{static_cast<std::int64_t>(ms / 1000), static_cast<std::int32_t>(ms % 1000) * 1'000'000};
  return negative ? negated(span) : span;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

EngineResult<Modifier> parse_signed_offset(std::string_view t) {
  const std::int32_t sign = t[0] == '-' ? -1 : 1;
  std::vector<std::string_view> parts;
  std::string_view rest = t.substr(1);
  for (std::size_t at = rest.find(' '); ; at = rest.find(' ')) {
    parts.push_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  if (parts.size() == 1 && parts[0].size() == 10) {
    MERIDRA_TRY(CivilDate date, parse_offset_date(parts[0]));
    return Modifier{Modifier::DateOffset, 0, sign * date.year(), sign * static_cast<std::int32_t>(date.month()),
                    sign * static_cast<std::int32_t>(date.day())};
  }
  if (parts.size() == 1) {
    MERIDRA_TRY(TimeSpan time, parse_offset_time(parts[0]));
    Modifier m{Modifier::TimeOffset};
    m.shift = sign < 0 ? negated(time) : time;
    return m;
  }
  if (parts.size() == 2) {
    MERIDRA_TRY(CivilDate date, parse_offset_date(parts[0]));
    MERIDRA_TRY(TimeSpan time, parse_offset_time(parts[1]));
    Modifier m{Modifier::DateTimeOffset, 0, sign * date.year(), sign * static_cast<std::int32_t>(date.month()),
               sign * static_cast<std::int32_t>(date.day())};
    m.shift = sign < 0 ? negated(time) : time;
    return m;
  }
  return fail("Invalid date/time offset format");
}

struct Unit {
  std::string_view suffix;
  Modifier::Kind kind;
  std::int64_t seconds;  // the unit's length; 0 for the calendar units, whose counts are whole
};

constexpr Unit kUnits[] = {
    {" day", Modifier::Days, 86400},   {" days", Modifier::Days, 86400},      {" hour", Modifier::Hours, 3600},
    {" hours", Modifier::Hours, 3600}, {" minute", Modifier::Minutes, 60},    {" minutes", Modifier::Minutes, 60},
    {" second", Modifier::Seconds, 1}, {" seconds", Modifier::Seconds, 1},    {" month", Modifier::Months, 0},
    {" months", Modifier::Months, 0},  {" year", Modifier::Years, 0},         {" years", Modifier::Years, 0},
};

struct Keyword {
  std::string_view text;
  Modifier::Kind kind;
};

constexpr Keyword kKeywords[] = {
    {"floor", Modifier::Floor},          {"ceiling", Modifier::Ceiling},       {"start of day", Modifier::StartOfDay},
    {"start of year", Modifier::StartOfYear}, {"start of month", Modifier::StartOfMonth}, {"utc", Modifier::Utc},
    {"auto", Modifier::Auto},            {"subsec", Modifier::Subsec},         {"subsecond", Modifier::Subsec},
    {"unixepoch", Modifier::UnixEpoch},  {"julianday", Modifier::JulianDay},   {"localtime", Modifier::Localtime},
};

std::optional<NaiveDateTime> add_days(const NaiveDateTime& d, std::int64_t days) {
  if (days > 400'000'000 || days < -400'000'000) return std::nullopt;
  return d.add_seconds(days * 86400);
}

EngineResult<NaiveDateTime> shifted(std::optional<NaiveDateTime> d) {
  // Shifts past the calendar's ends: the call fails like any other modifier.
  if (!d) return fail("Invalid date/time offset: result out of range");
  return *d;
}

}  // namespace

EngineResult<Modifier> parse_modifier(std::string_view text) {
  const std::string t = meridra::common::to_lower_full_utf8(meridra::common::trim_unicode_whitespace(text));
  const std::string_view tv = t;
  for (const Keyword& k : kKeywords) {
    if (tv == k.text) return Modifier{k.kind};
  }
  if (tv.starts_with("weekday ")) {
    MERIDRA_TRY(std::int64_t n, parse_offset_number(tv.substr(8)));
    if (n < 0 || n > 6) return fail("Weekday must be between 0 and 6");
    return Modifier{Modifier::Weekday, n};
  }
  for (const Unit& u : kUnits) {
    if (ends_with(tv, u.suffix)) {
      const std::string_view count = tv.substr(0, tv.size() - u.suffix.size());
      // A month or a year has no one length a fraction of it could take: their counts are whole.
      if (u.seconds == 0) {
        MERIDRA_TRY(std::int64_t n, parse_offset_number(count));
        return Modifier{u.kind, n};
      }
      Modifier m{u.kind};
      MERIDRA_TRY(m.shift, parse_offset_count(count, u.seconds));
      return m;
    }
  }
  if (!tv.empty() && (tv[0] == '+' || tv[0] == '-')) return parse_signed_offset(tv);
  return fail("Invalid date/time offset format");
}

EngineResult<NaiveDateTime> add_years_months(const NaiveDateTime& d, std::int64_t years, std::int64_t months,
                                             bool floor) {
  // The month is found in one move and the day checked against that month alone: a month the shift
  // only passes through lends it no days.
  std::int64_t index;
  if (__builtin_mul_overflow(years, std::int64_t{12}, &index) || __builtin_add_overflow(index, months, &index) ||
      __builtin_add_overflow(index, static_cast<std::int64_t>(d.date().year()) * 12 + (d.date().month() - 1),
                             &index)) {
    return fail("Invalid date offset");
  }
  if (index < std::int64_t{CivilDate::kMinYear} * 12 || index > std::int64_t{CivilDate::kMaxYear} * 12 + 11) {
    return fail("Invalid date offset");
  }
  const std::int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const auto month = static_cast<std::uint32_t>(index - year * 12 + 1);
  const std::uint32_t day = d.date().day();
  const std::uint32_t last = days_in_month(year, month);
  // Each shift moves the date alone: the time of day stays whole, its fraction of a second too, as it
  // does for a shift in days, so that a month forth and back gives the time value back.
  const NaiveDateTime moved = d.with_date(*CivilDate::from_ymd(year, month, std::min(day, last)));
  if (day <= last || floor) return moved;
  return shifted(add_days(moved, day - last));
}

EngineResult<ModifiedDateTime> apply_modifiers(const NaiveDateTime& start, std::span<const Value> modifiers,
                                               std::optional<double> numeric_value) {
  NaiveDateTime d = start;
  bool floor = false;
  bool local = false;
  bool subsec = false;
  for (std::size_t i = 0; i < modifiers.size(); ++i) {
    const Value& m = modifiers[i];
    if (!m.is_text()) return fail("");
    // A ceiling or floor right after a month or year shift governs that shift.
    if (i + 1 < modifiers.size() && modifiers[i + 1].is_text()) {
      EngineResult<Modifier> next = parse_modifier(modifiers[i + 1].text_bytes());
      if (next.ok() && next->kind == Modifier::Ceiling) floor = false;
      if (next.ok() && next->kind == Modifier::Floor) floor = true;
    }
    MERIDRA_TRY(Modifier mod, parse_modifier(m.text_bytes()));
    switch (mod.kind) {
      case Modifier::Days:
      case Modifier::Hours:
      case Modifier::Minutes:
      case Modifier::Seconds:
      case Modifier::TimeOffset: {
        MERIDRA_TRY(d, shifted(d.add(mod.shift)));
        break;
      }
      case Modifier::Months: {
        MERIDRA_TRY(d, add_years_months(d, 0, mod.amount, floor));
        break;
      }
      case Modifier::Years: {
        MERIDRA_TRY(d, add_years_months(d, mod.amount, 0, floor));
        break;
      }
      case Modifier::DateOffset:
      case Modifier::DateTimeOffset: {
        MERIDRA_TRY(d, add_years_months(d, mod.years, mod.months, floor));
        MERIDRA_TRY(d, shifted(add_days(d, mod.days)));
        MERIDRA_TRY(d, shifted(d.add(mod.shift)));
        break;
      }
      case Modifier::Ceiling: floor = false; break;
      case Modifier::Floor: floor = true; break;
      case Modifier::StartOfMonth:
        d = NaiveDateTime(*CivilDate::from_ymd(d.date().year(), d.date().month(), 1), 0, 0);
        break;
      case Modifier::StartOfYear: d = NaiveDateTime(*CivilDate::from_ymd(d.date().year(), 1, 1), 0, 0); break;
      case Modifier::StartOfDay: d = d.with_time(0, 0); break;
      case Modifier::Weekday: {
        const std::int64_t w = d.date().weekday_from_sunday();
        MERIDRA_TRY(d, shifted(add_days(d, ((mod.amount - w) % 7 + 7) % 7)));
        break;
      }
      case Modifier::UnixEpoch: {
        if (i != 0 || !numeric_value) return fail("unixepoch modifier must immediately follow a numeric time-value");
        std::optional<NaiveDateTime> u = unix_to_datetime(*numeric_value);
        if (!u) return fail("unixepoch: value out of supported date range");
        d = *u;
        break;
      }
      case Modifier::JulianDay: {
        if (i != 0 || !numeric_value) return fail("julianday modifier must immediately follow a numeric time-value");
        std::optional<NaiveDateTime> j = julian_day_to_datetime(*numeric_value);
        if (!j) return fail("julianday: value out of range");
        d = *j;
        break;
      }
      case Modifier::Auto: break;
      case Modifier::Localtime: {
        if (local) break;
        std::optional<std::int64_t> offset = local_offset_at_utc(d);
        if (!offset) return fail("local time zone unavailable");
        MERIDRA_TRY(d, shifted(d.add_seconds(*offset)));
        local = true;
        break;
      }
      case Modifier::Utc: {
        if (!local) break;
        std::vector<std::int64_t> offsets = local_offsets_for_wall_clock(d);
        std::optional<NaiveDateTime> utc = offsets.size() == 1 ? d.add_seconds(-offsets[0]) : std::nullopt;
        if (!utc) return fail("Ambiguous or invalid local datetime for UTC conversion");
        d = *utc;
        local = false;
        break;
      }
      case Modifier::Subsec: subsec = true; break;
    }
  }
  return ModifiedDateTime{d, subsec};
}

}  // namespace quorl::core
