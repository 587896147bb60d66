#include "sql/core/functions/datetime_value.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"
#include "common/unicode.hpp"
#include "sql/core/datetime/clock.hpp"
#include "sql/core/datetime/pattern_parse.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

struct TimePattern {
  std::string_view plain;
  std::string_view with_offset;  // the same followed by %:z
  bool time_only;
};

// Tried in this order; the first that reads the text wins.
constexpr TimePattern kPatterns[] = {
    {"%Y-%m-%d %H:%M", "%Y-%m-%d %H:%M%:z", false},
    {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M:%S%:z", false},
    {"%Y-%m-%d %H:%M:%S%.f", "%Y-%m-%d %H:%M:%S%.f%:z", false},
    {"%Y-%m-%dT%H:%M", "%Y-%m-%dT%H:%M%:z", false},
    {"%Y-%m-%dT%H:%M:%S", "%Y-%m-%dT%H:%M:%S%:z", false},
    {"%Y-%m-%dT%H:%M:%S%.f", "%Y-%m-%dT%H:%M:%S%.f%:z", false},
    {"%H:%M", "%H:%M%:z", true},
    {"%H:%M:%S", "%H:%M:%S%:z", true},
    {"%H:%M:%S%.f", "%H:%M:%S%.f%:z", true},
};

std::optional<NaiveDateTime> read_pattern(std::string_view text, std::string_view pattern,
                                          std::optional<CivilDate> default_date) {
  std::optional<ParsedFields> f = parse_fields(text, pattern);
  // A minute has the seconds 0 to 59 here. A second 60 read as a leap second would later be refused or
  // moved on by a second, depending on the modifiers that follow: it is refused as it is read.
  if (!f || !f->hour || !f->minute || f->second == 60u) return std::nullopt;
  std::optional<CivilDate> date = default_date;
  if (default_date && f->year) return std::nullopt;
  if (!default_date) {
    if (!f->year || !f->month || !f->day) return std::nullopt;
    date = CivilDate::from_ymd(*f->year, *f->month, *f->day);
    if (!date) return std::nullopt;
  }
  std::optional<NaiveDateTime> local =
      NaiveDateTime::from_hms(*date, *f->hour, *f->minute, f->second.value_or(0), f->nanos);
  if (!local || !f->offset_seconds) return local;
  return local->add_seconds(-*f->offset_seconds);
}

std::optional<NaiveDateTime> parse_pattern_pair(std::string_view text, const TimePattern& p,
                                                std::optional<CivilDate> default_date) {
  if (std::optional<NaiveDateTime> utc = read_pattern(text, p.with_offset, default_date)) return utc;
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  return read_pattern(text, p.plain, default_date);
}

}  // namespace

std::optional<NaiveDateTime> unix_to_datetime(double x) {
  // Whole seconds rounded down and a fraction in [0, 1): before 1970 (every Julian day of a year before
  // 0 included) a time with a fraction lies between the second below it and the next, as after.
  const double whole = std::floor(x);
  std::int64_t secs = meridra::common::saturating_cast<std::int64_t>(whole);
  std::uint32_t ns = meridra::common::saturating_cast<std::uint32_t>(std::round((x - whole) * 1e9));
  // A fraction that rounds to a whole second is the start of the next second.
  if (ns >= NaiveDateTime::kNanosPerSecond) {
    ns = 0;
    if (secs < std::numeric_limits<std::int64_t>::max()) ++secs;
  }
  return NaiveDateTime::from_unix(secs, ns);
}

std::optional<NaiveDateTime> julian_day_to_datetime(double x) {
  if (!std::isfinite(x) || x < 0 || !(x < kJulianDayLimit)) return std::nullopt;
  // A Julian day near the present holds a time to about 40 microseconds: it is read to the nearest
  // millisecond, the precision the dialect keeps times in, so that the Julian day of 10:20:30 reads back
  // as 10:20:30 and not as 10:20:29.99996.
  const auto ms = meridra::common::saturating_cast<std::int64_t>(std::round((x - kUnixEpochJulianDay) * 86'400'000.0));
  std::int64_t secs = ms / 1000;
  std::int64_t rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    --secs;
  }
  return NaiveDateTime::from_unix(secs, static_cast<std::uint32_t>(rest) * 1'000'000u);
}

double julian_day_of(const NaiveDateTime& d) {
  // The day count is the calendar's own, whole and exact in a double; the dialect's century terms
  // (2 - Y / 100 + Y / 400) give it too, but only with divisions that round down, which integer division
  // does not for the years before 0.
  const double j = static_cast<double>(d.date().days()) + kUnixEpochJulianDay;
  double t = static_cast<double>(d.hour()) * 3600;
  t = static_cast<double>(d.minute()) * 60 + t;
  t = static_cast<double>(d.second()) + t;
  const double f = (static_cast<double>(d.nanos()) / 1e9 + t) / 86400;
  return j + f;
}

std::optional<NaiveDateTime> parse_with_zone(std::string_view text, std::string_view pattern,
                                             std::optional<CivilDate> default_date) {
  for (const TimePattern& p : kPatterns) {
    if (pattern == p.plain) return parse_pattern_pair(text, p, default_date);
  }
  const std::string with_offset = std::string(pattern) + "%:z";
  return parse_pattern_pair(text, TimePattern{pattern, with_offset, false}, default_date);
}

std::optional<NaiveDateTime> parse_time_value(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Integer: {
      const std::int64_t n = v.as_integer();
      if (n < 0 || n > 5373484) return std::nullopt;
      return julian_day_to_datetime(static_cast<double>(n));
    }
    case ValueKind::Float: return julian_day_to_datetime(v.as_float());
    case ValueKind::Null:
    case ValueKind::Blob: return std::nullopt;
    case ValueKind::Text: break;
  }
  const std::string_view s = v.text_bytes();
  if (equals_ignore_ascii_case(meridra::common::trim_unicode_whitespace(s), "now")) return utc_now();
  // A number is a Julian day, and nothing else is tried for it.
  if (std::optional<double> x = meridra::common::parse_double(s)) return julian_day_to_datetime(*x);
  if (std::optional<CivilDate> date = parse_date(s, "%Y-%m-%d")) return NaiveDateTime(*date, 0, 0);
  static const CivilDate kTimeOnlyDate = *CivilDate::from_ymd(2000, 1, 1);
  for (const TimePattern& p : kPatterns) {
    if (std::optional<NaiveDateTime> d =
            parse_pattern_pair(s, p, p.time_only ? std::optional(kTimeOnlyDate) : std::nullopt)) {
      return d;
    }
  }
  return std::nullopt;
}

}  // namespace quorl::core
