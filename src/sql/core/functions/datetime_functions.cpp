/*
 * Evaluates the SQL date and time functions on argument values. The first argument is normally
 * read as a time value and the rest are applied to it as modifiers; the result is range-checked
 * and passed to format_datetime, which renders it in the requested form. The unixepoch and
 * timediff functions read their values directly, without modifiers. Unusable input gives empty
 * text, or NULL from timediff, rather than an error.
 */
#include "sql/core/functions/datetime_functions.hpp"

#include <cmath>
#include <optional>

#include "common/invariant.hpp"
#include "sql/core/datetime/field_format.hpp"
#include "sql/core/functions/datetime_modifiers.hpp"
#include "sql/core/functions/datetime_value.hpp"
#include "sql/core/functions/strftime.hpp"

namespace quorl::core {

namespace {

// The last date-time a result may show.
const NaiveDateTime& upper_limit() {
  static const NaiveDateTime limit(*CivilDate::from_ymd(10000, 1, 1), 0, 0);
  return limit;
}

Value empty_text() { return Value::text(std::string()); }

void append_date(std::string& out, const NaiveDateTime& d) {
  append_year(out, d.date().year(), FieldPad::Zero);
  out.push_back('-');
  append_field(out, d.date().month(), FieldPad::Zero, 2);
  out.push_back('-');
  append_field(out, d.date().day(), FieldPad::Zero, 2);
}

void append_time(std::string& out, const NaiveDateTime& d, bool subsec) {
  append_field(out, d.hour(), FieldPad::Zero, 2);
  out.push_back(':');
  append_field(out, d.minute(), FieldPad::Zero, 2);
  out.push_back(':');
  append_field(out, d.is_leap_second() ? 60 : d.second(), FieldPad::Zero, 2);
  if (subsec) {
    out.push_back('.');
    // The remainder drops a whole second held in the nanos, and the division truncates:
    // 1'250'999'999 is shown as 250.
    append_field(out, (d.nanos() % NaiveDateTime::kNanosPerSecond) / 1'000'000, FieldPad::Zero, 3);
  }
}

std::optional<double> number_of(const Value& v) {
  if (v.is_integer()) return static_cast<double>(v.as_integer());
  if (v.is_float()) return v.as_float();
  return std::nullopt;
}

// The date-time that a numeric value outside the Julian-day range stands for, with the index of the
// first argument after the ones read: it must be followed by 'unixepoch' (a finite value) or 'auto' (a
// value within the years 0000 to 9999).
std::optional<NaiveDateTime> out_of_range_number(double x, std::span<const Value> args) {
  if (args.size() < 2 || !args[1].is_text()) return std::nullopt;
  EngineResult<Modifier> m = parse_modifier(args[1].text_bytes());
  if (!m.ok()) return std::nullopt;
  if (m->kind == Modifier::UnixEpoch) {
    if (!std::isfinite(x)) return std::nullopt;
  } else if (m->kind == Modifier::Auto) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(x >= -210866760000.0 && x <= 253402300799.0)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return unix_to_datetime(x);
}

}  // namespace

// Only Time and DateTime heed subsec. JulianDay leaves the switch with a real instead of a text,
// and a format that render_strftime can't render gives empty text.
Value format_datetime(const NaiveDateTime& d, const DateTimeOutput& output, bool subsec) {
  std::string out;
  switch (output.kind) {
    case DateTimeOutput::Date: append_date(out, d); break;
    case DateTimeOutput::Time: append_time(out, d, subsec); break;
    case DateTimeOutput::DateTime:
      append_date(out, d);
      out.push_back(' ');
      append_time(out, d, subsec);
      break;
    case DateTimeOutput::JulianDay: return Value::real(julian_day_of(d));
    case DateTimeOutput::StrfTime: {
      std::optional<std::string> rendered = render_strftime(output.format, d, julian_day_of(d));
      if (!rendered) return empty_text();
      out = std::move(*rendered);
      break;
    }
  }
  return Value::text(std::move(out));
}

// The order of the readings matters: no arguments means the current time, then a first argument
// that parses as a time value, then a non-number, and last a number that parse_time_value refused,
// which needs 'unixepoch' or 'auto' right after it.
Value exec_datetime_function(std::span<const Value> args, const DateTimeOutput& output) {
  if (args.empty()) {
    std::optional<NaiveDateTime> now = parse_time_value(Value::text("now"));
    MERIDRA_INVARIANT(now.has_value(), "'now' always parses successfully");
    return format_datetime(*now, output, false);
  }
  const Value& v = args[0];
  const std::optional<double> x = number_of(v);
  EngineResult<ModifiedDateTime> result = meridra::common::Err{EngineError(EngineError::Kind::InvalidModifier)};
  if (std::optional<NaiveDateTime> d = parse_time_value(v)) {
    // The original number goes along, since the parsed date-time alone no longer shows which
    // number it came from.
    result = apply_modifiers(*d, args.subspan(1), x);
  } else if (!x) {
    // Not a time value: the clock's time, with every argument applied to it as a modifier.
    std::optional<NaiveDateTime> now = parse_time_value(Value::text("now"));
    MERIDRA_INVARIANT(now.has_value(), "'now' always parses successfully");
    result = apply_modifiers(*now, args, std::nullopt);
  } else if (std::optional<NaiveDateTime> u = out_of_range_number(*x, args)) {
    // args[1] has already decided how the number is read, so the modifiers start at args[2].
    result = apply_modifiers(*u, args.subspan(2), std::nullopt);
  } else {
    return empty_text();
  }
  if (!result.ok()) return empty_text();
  const NaiveDateTime& d = result->value;
  // Modifiers can succeed and still leave a date-time that is not shown. The comparison is strict,
  // so 10000-01-01 00:00:00 itself passes.
  if (d.is_leap_second() || upper_limit() < d) return empty_text();
  return format_datetime(d, output, result->subsec);
}

Value exec_unixepoch(const Value& v) {
  std::optional<NaiveDateTime> d = parse_time_value(v);
  if (!d || d->is_leap_second()) return empty_text();
  return Value::integer(d->unix_seconds());
}

Value exec_timediff(std::span<const Value> args) {
  if (args.size() < 2) return Value::null();
  std::optional<NaiveDateTime> a = parse_time_value(args[0]);
  std::optional<NaiveDateTime> b = parse_time_value(args[1]);
  if (!a || !b) return Value::null();
  const TimeSpan diff = a->since(*b);
  // The fields are cut from the magnitude and the sign is taken from diff, because dividing
  // negative seconds would give negative fields.
  const TimeSpan mag = diff.abs();
  const std::int64_t s = mag.seconds;
  std::string out(1, diff.is_negative() ? '-' : '+');
  // Years count as 365 days and the month field is fixed: 34'563'600 seconds are 400 days and one
  // hour, written as +0001-00-35 01:00:00.000.
  append_field(out, s / 31'536'000, FieldPad::Zero, 4);
  out += "-00-";
  append_field(out, (s / 86'400) % 365, FieldPad::Zero, 2);
  out.push_back(' ');
  append_field(out, (s % 86'400) / 3'600, FieldPad::Zero, 2);
  out.push_back(':');
  append_field(out, (s % 3'600) / 60, FieldPad::Zero, 2);
  out.push_back(':');
  append_field(out, s % 60, FieldPad::Zero, 2);
  out.push_back('.');
  append_field(out, mag.nanos / 1'000'000, FieldPad::Zero, 3);
  return Value::text(std::move(out));
}

}  // namespace quorl::core
