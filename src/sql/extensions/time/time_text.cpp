/*
 * Writes instants as text and reads them back. For writing, the instant is first moved to the
 * requested offset, and the date, clock and zone pieces are then appended to one string as the
 * form demands. For reading, patterns are tried in a fixed order and the first match wins, with
 * the date-time forms before the bare date and bare time. A leap second is kept by the RFC 3339
 * forms but dropped by the plain ones.
 */
#include "sql/extensions/time/time_text.hpp"

#include "sql/core/datetime/field_format.hpp"
#include "sql/core/datetime/pattern_parse.hpp"
#include "sql/extensions/time/time_arithmetic.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

void append_date(std::string& out, const CivilDate& d) {
  append_year(out, d.year(), FieldPad::Zero);
  out.push_back('-');
  append_field(out, d.month(), FieldPad::Zero, 2);
  out.push_back('-');
  append_field(out, d.day(), FieldPad::Zero, 2);
}

// A leap second shows as second 60.
void append_clock(std::string& out, const NaiveDateTime& t) {
  append_field(out, t.hour(), FieldPad::Zero, 2);
  out.push_back(':');
  append_field(out, t.minute(), FieldPad::Zero, 2);
  out.push_back(':');
  append_field(out, t.second() + (t.is_leap_second() ? 1 : 0), FieldPad::Zero, 2);
}

// The offset as a sign, hours and minutes, its seconds rounded to the nearest minute.
void append_offset(std::string& out, std::int64_t offset) {
  out.push_back(offset < 0 ? '-' : '+');
  // Adding 30 before dividing rounds to the nearest minute: 19,800 gives 19,830 / 60 = 330
  // minutes, written 05:30, and 90 gives 120 / 60 = 2 minutes.
  const std::int64_t minutes = ((offset < 0 ? -offset : offset) + 30) / 60;
  append_field(out, minutes / 60, FieldPad::Zero, 2);
  out.push_back(':');
  append_field(out, minutes % 60, FieldPad::Zero, 2);
}

}  // namespace

TimeResult<std::string> format_time(const NaiveDateTime& t, std::int64_t offset, TimeTextForm form) {
  std::optional<NaiveDateTime> local = t;
  if (offset != 0) {
    // The limit is one second short of a day. It also bounds the value that append_offset later
    // negates.
    if (offset < -86'399 || offset > 86'399) return Err{TimeError::InvalidDatetimeFormat};
    local = add_checked_seconds(t, offset);
    // Near either end of the calendar the shifted reading may not exist, even though the instant
    // itself does.
    if (!local) return Err{TimeError::InvalidDatetimeFormat};
  }
  std::string out;
  if (form != TimeTextForm::Time) append_date(out, local->date());
  if (form == TimeTextForm::Date) return out;
  if (form == TimeTextForm::DateTime) out.push_back(' ');
  if (form == TimeTextForm::Iso) out.push_back('T');
  append_clock(out, *local);
  if (form != TimeTextForm::Iso) return out;
  const std::uint32_t fraction = local->nanos() % NaiveDateTime::kNanosPerSecond;
  // The raw count is tested, not the fraction, so a leap second with nothing beyond it still shows
  // its digits: 1,000,000,000 ns ends in 60.000000000.
  if (local->nanos() != 0) {
    out.push_back('.');
    append_field(out, fraction, FieldPad::Zero, 9);
  }
  // An offset of zero is written Z, never +00:00.
  if (offset == 0) out.push_back('Z');
  else append_offset(out, offset);
  return out;
}

std::optional<NaiveDateTime> parse_time_text(std::string_view text) {
  // RFC 3339: T, t or a blank between date and time; Z, z or a numeric offset.
  for (const char* pattern : {"%Y-%m-%dT%H:%M:%S%.fZ", "%Y-%m-%dT%H:%M:%S%.fz", "%Y-%m-%dT%H:%M:%S%.f%:z",
                              "%Y-%m-%dt%H:%M:%S%.fZ", "%Y-%m-%dt%H:%M:%S%.fz", "%Y-%m-%dt%H:%M:%S%.f%:z",
                              "%Y-%m-%d %H:%M:%S%.fZ", "%Y-%m-%d %H:%M:%S%.fz", "%Y-%m-%d %H:%M:%S%.f%:z"}) {
    if (auto t = parse_datetime(text, pattern)) return t;
  }
  // The strftime-style forms keep no leap second: 60 reads as second 59.
  if (auto t = parse_datetime(text, "%Y-%m-%d %H:%M:%S")) return t->with_time(t->seconds_of_day(), 0);
  if (auto d = parse_date(text, "%Y-%m-%d")) return NaiveDateTime(*d, 0, 0);
  // A time alone needs some date to become an instant. The dereference holds because January 1 of
  // year 1 is a valid date.
  if (auto tod = parse_time_of_day(text, "%H:%M:%S"))
    return NaiveDateTime(*CivilDate::from_ymd(1, 1, 1), tod->seconds_of_day, 0);
  return std::nullopt;
}

}  // namespace quorl::core
