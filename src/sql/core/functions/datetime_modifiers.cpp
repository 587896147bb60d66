#include "sql/core/functions/datetime_modifiers.hpp"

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

// Whole seconds since midnight; a fraction is read but not used.
EngineResult<std::int64_t> parse_offset_time(std::string_view text) {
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
  return static_cast<std::int64_t>(t->seconds_of_day);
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
                    sign * static_cast<std::int32_t>(date.day()), 0};
  }
  if (parts.size() == 1) {
    MERIDRA_TRY(std::int64_t seconds, parse_offset_time(parts[0]));
    return Modifier{Modifier::TimeOffset, sign * seconds};
  }
  if (parts.size() == 2) {
    MERIDRA_TRY(CivilDate date, parse_offset_date(parts[0]));
    MERIDRA_TRY(std::int64_t seconds, parse_offset_time(parts[1]));
    return Modifier{Modifier::DateTimeOffset, 0, sign * date.year(), sign * static_cast<std::int32_t>(date.month()),
                    sign * static_cast<std::int32_t>(date.day()), sign * seconds};
  }
  return fail("Invalid date/time offset format");
}

struct Unit {
  std::string_view suffix;
  Modifier::Kind kind;
};

constexpr Unit kUnits[] = {
    {" day", Modifier::Days},       {" days", Modifier::Days},       {" hour", Modifier::Hours},
    {" hours", Modifier::Hours},    {" minute", Modifier::Minutes},  {" minutes", Modifier::Minutes},
    {" second", Modifier::Seconds}, {" seconds", Modifier::Seconds}, {" month", Modifier::Months},
    {" months", Modifier::Months},  {" year", Modifier::Years},      {" years", Modifier::Years},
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
      MERIDRA_TRY(std::int64_t n, parse_offset_number(tv.substr(0, tv.size() - u.suffix.size())));
      return Modifier{u.kind, n};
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
      case Modifier::Days: {
        MERIDRA_TRY(d, shifted(add_days(d, mod.amount)));
        break;
      }
      case Modifier::Hours:
      case Modifier::Minutes:
      case Modifier::Seconds: {
        const std::int64_t unit = mod.kind == Modifier::Hours ? 3600 : (mod.kind == Modifier::Minutes ? 60 : 1);
        std::int64_t secs;
        if (__builtin_mul_overflow(mod.amount, unit, &secs))
          return fail("Invalid date/time offset: result out of range");
        MERIDRA_TRY(d, shifted(d.add_seconds(secs)));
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
      case Modifier::TimeOffset: {
        MERIDRA_TRY(d, shifted(d.add_seconds(mod.amount)));
        break;
      }
      case Modifier::DateOffset:
      case Modifier::DateTimeOffset: {
        MERIDRA_TRY(d, add_years_months(d, mod.years, mod.months, floor));
        MERIDRA_TRY(d, shifted(add_days(d, mod.days)));
        MERIDRA_TRY(d, shifted(d.add_seconds(mod.seconds)));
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
