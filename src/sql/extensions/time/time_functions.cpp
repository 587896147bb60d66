/*
 * Implements the SQL date-time functions as bodies that turn an argument list into an instant, an
 * integer, a float or a text. A body checks the argument count first, then reads each argument
 * with the error text meant for its position, then calls the calendar, field or text helpers. The
 * first failure leaves the body at once, so the order of checks decides which error a caller sees.
 * Functions that differ by a unit, a field or a format share one helper in the unnamed namespace,
 * and no state is kept between calls.
 */
#include "sql/extensions/time/time_functions.hpp"

#include "sql/core/datetime/clock.hpp"
#include "sql/extensions/time/time_arithmetic.hpp"
#include "sql/extensions/time/time_fields.hpp"
#include "sql/extensions/time/time_text.hpp"

namespace quorl::core::time_body {

using meridra::common::Err;

namespace {

// An Error code with no message, for results out of range and for text arguments that carry no
// payload.
TimeFailure bare_error() { return TimeFailure::bare(ResultCode::Error); }

// The common body of time_date, make_date and make_timestamp: year, month, day [, hour, minute, second
// [, nanosecond [, offset east of UTC]]], all integers, checked before any is used.
TimeCall<TimeOutput> from_int_args(const TimeArgs& args) {
  // Parts that are not given stay zero, so three arguments mean midnight UTC.
  MERIDRA_CHECK(args.arity({3, 6, 7, 8}));
  std::int64_t v[8] = {};
  for (std::size_t i = 0; i < args.size(); ++i) {
    MERIDRA_TRY(v[i], args.integer(i, kAllIntArgs));
  }
  // The parts are a wall-clock reading at the offset: the offset comes off the seconds.
  std::int64_t second = v[5];
  // Noon at offset 3600 passes second -3600 to build_time, which therefore has to accept seconds
  // outside 0 to 59. The subtraction is checked because both operands are arbitrary 64-bit
  // integers from SQL.
  if (__builtin_sub_overflow(second, v[7], &second)) return Err{TimeFailure::of(TimeError::TimeCreationError)};
  MERIDRA_TRY(const NaiveDateTime t, lift(build_time(v[0], v[1], v[2], v[3], v[4], second, v[6])));
  return TimeOutput{t};
}

// The common body of time_unix and to_timestamp: Unix seconds and optional nanoseconds.
TimeCall<TimeOutput> from_unix_args(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({1, 2}));
  MERIDRA_TRY(const std::int64_t seconds, args.integer(0, kAllIntArgs));
  std::int64_t nanos = 0;
  if (args.size() == 2) {
    MERIDRA_TRY(nanos, args.integer(1, kAllIntArgs));
  }
  // Values from 1,000,000,000 up mean a leap second, hence the limit of two seconds. The test must
  // precede the cast to 32 bits: 4,294,967,296 would otherwise wrap to 0 and be accepted.
  if (nanos < 0 || nanos >= 2 * kNanosPerSecond) return Err{bare_error()};
  const auto t = NaiveDateTime::from_unix(seconds, static_cast<std::uint32_t>(nanos));
  if (!t) return Err{bare_error()};
  return TimeOutput{*t};
}

// An instant from a count of `unit` nanoseconds since the epoch, split by floor division.
TimeCall<TimeOutput> from_unit_count(const TimeArgs& args, std::int64_t unit) {
  MERIDRA_CHECK(args.arity({1}));
  MERIDRA_TRY(const std::int64_t v, args.integer(0, kOnlyIntArg));
  // The unit must divide a second evenly; the callers pass 1,000,000, 1000 and 1.
  const std::int64_t per_second = kNanosPerSecond / unit;
  std::int64_t seconds = v / per_second;
  std::int64_t rest = v % per_second;
  // C++ division rounds toward zero, but the nanoseconds must not be negative, so one second is
  // borrowed. For time_milli(-1) the quotient is 0 and the rest -1, which become second -1 and 999
  // ms, that is 999,000,000 ns.
  if (rest < 0) {
    rest += per_second;
    --seconds;
  }
  const auto t = NaiveDateTime::from_unix(seconds, static_cast<std::uint32_t>(rest * unit));
  if (!t) return Err{bare_error()};
  return TimeOutput{*t};
}

// Serves the functions whose sole argument is an instant; it rejects any other argument count
// before reading the blob.
TimeCall<NaiveDateTime> only_instant(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({1}));
  return args.instant(0, kOnlyTimeArg);
}

// The optional is dereferenced unchecked, so `field` must be a name that get_time_field knows. The
// callers pass fixed literals from its list.
TimeCall<TimeOutput> field_of_only(const TimeArgs& args, std::string_view field) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  return std::visit([](auto v) { return TimeOutput{v}; }, *get_time_field(t, field));
}

// Two instants, for the comparisons and time_sub.
TimeCall<std::pair<NaiveDateTime, NaiveDateTime>> two_instants(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({2}));
  // The first argument is decoded before the second, so when both are bad the error names the
  // first.
  MERIDRA_TRY(const NaiveDateTime a, args.instant(0, kFirstTimeArg));
  MERIDRA_TRY(const NaiveDateTime b, args.instant(1, kSecondTimeArg));
  return std::pair{a, b};
}

// The dur_ functions are constants to be multiplied in SQL: they take no argument and return their
// unit in nanoseconds.
TimeCall<TimeOutput> duration(const TimeArgs& args, std::int64_t nanos) {
  MERIDRA_CHECK(args.arity({0}));
  return TimeOutput{nanos};
}

// Shared by the four time_fmt_ functions. The optional second argument is an offset in seconds
// east of UTC, zero when left out; format_time checks its range.
TimeCall<TimeOutput> format(const TimeArgs& args, TimeTextForm form) {
  MERIDRA_CHECK(args.arity({1, 2}));
  MERIDRA_TRY(const NaiveDateTime t, args.instant(0, kFirstTimeArg));
  std::int64_t offset = 0;
  if (args.size() == 2) {
    MERIDRA_TRY(offset, args.integer(1, kSecondIntArg));
  }
  MERIDRA_TRY(std::string text, lift(format_time(t, offset, form)));
  return TimeOutput{std::move(text)};
}

}  // namespace

TimeCall<TimeOutput> time_now(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({0}));
  return TimeOutput{utc_now()};
}

TimeCall<TimeOutput> time_date(const TimeArgs& args) { return from_int_args(args); }

// Narrows the shared body to exactly three arguments; from_int_args alone would also take 6, 7 or
// 8.
TimeCall<TimeOutput> make_date(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({3}));
  return from_int_args(args);
}

// Exactly six arguments: neither nanoseconds nor an offset can be given, so the reading is taken
// as UTC.
TimeCall<TimeOutput> make_timestamp(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({6}));
  return from_int_args(args);
}

TimeCall<TimeOutput> time_get(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({2}));
  MERIDRA_TRY(const NaiveDateTime t, args.instant(0, kFirstTimeArg));
  // The payload test comes before text() is read. A second argument that fails it gets a different
  // message from a text that names no field.
  if (!args.has_text_payload(1)) return Err{TimeFailure::text(kFieldNameArg)};
  const auto v = get_time_field(t, args[1].text());
  if (!v) return Err{TimeFailure::text(kUnknownName)};
  // The variant's alternative decides the SQL type: second and epoch come out as floats, the other
  // fields as integers.
  return std::visit([](auto x) { return TimeOutput{x}; }, *v);
}

TimeCall<TimeOutput> time_get_year(const TimeArgs& args) { return field_of_only(args, "year"); }
TimeCall<TimeOutput> time_get_month(const TimeArgs& args) { return field_of_only(args, "month"); }
TimeCall<TimeOutput> time_get_day(const TimeArgs& args) { return field_of_only(args, "day"); }
TimeCall<TimeOutput> time_get_hour(const TimeArgs& args) { return field_of_only(args, "hour"); }
TimeCall<TimeOutput> time_get_minute(const TimeArgs& args) { return field_of_only(args, "minute"); }
TimeCall<TimeOutput> time_get_weekday(const TimeArgs& args) { return field_of_only(args, "weekday"); }
TimeCall<TimeOutput> time_get_yearday(const TimeArgs& args) { return field_of_only(args, "yearday"); }
TimeCall<TimeOutput> time_get_isoyear(const TimeArgs& args) { return field_of_only(args, "isoyear"); }
TimeCall<TimeOutput> time_get_isoweek(const TimeArgs& args) { return field_of_only(args, "isoweek"); }

// Whole seconds as an integer, unlike time_get with "second", which returns a float with the
// fraction. A leap second reads 59 here.
TimeCall<TimeOutput> time_get_second(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  return TimeOutput{static_cast<std::int64_t>(t.second())};
}

// The raw count, not reduced to one second: a leap second gives 1,000,000,000 or more, where the
// "nanosecond" field of time_get would drop the excess.
TimeCall<TimeOutput> time_get_nano(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  return TimeOutput{static_cast<std::int64_t>(t.nanos())};
}

TimeCall<TimeOutput> time_unix(const TimeArgs& args) { return from_unix_args(args); }

// Takes seconds alone; the nanosecond argument of time_unix is refused here.
TimeCall<TimeOutput> to_timestamp(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({1}));
  return from_unix_args(args);
}

TimeCall<TimeOutput> time_milli(const TimeArgs& args) { return from_unit_count(args, 1'000'000); }
TimeCall<TimeOutput> time_micro(const TimeArgs& args) { return from_unit_count(args, 1000); }
TimeCall<TimeOutput> time_nano(const TimeArgs& args) { return from_unit_count(args, 1); }

TimeCall<TimeOutput> time_to_unix(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  return TimeOutput{t.unix_seconds()};
}

TimeCall<TimeOutput> time_to_milli(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  // The nanoseconds count forward from the whole second, also before 1970: second -1 with
  // 999,000,000 ns gives -1000 + 999 = -1, the reverse of time_milli.
  return TimeOutput{t.unix_seconds() * 1000 + t.nanos() / 1'000'000};
}

TimeCall<TimeOutput> time_to_micro(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  // Cannot overflow: the calendar's years reach about 8.3e12 seconds either way, so the product
  // stays near 8.3e18, below the 64-bit limit of about 9.22e18.
  return TimeOutput{t.unix_seconds() * 1'000'000 + t.nanos() / 1000};
}

TimeCall<TimeOutput> time_to_nano(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  // Nanoseconds in 64 bits span only about 292 years each side of 1970, far less than the
  // calendar, so this conversion can fail where milliseconds and microseconds cannot.
  const auto ns = time_unix_nanos(t);
  if (!ns) return Err{bare_error()};
  return TimeOutput{*ns};
}

TimeCall<TimeOutput> time_after(const TimeArgs& args) {
  MERIDRA_TRY(const auto ab, two_instants(args));
  // The comparisons return 1 or 0 as integers. "After" is written as second < first, so it rests
  // on the same operator as time_before.
  return TimeOutput{std::int64_t{ab.second < ab.first}};
}

TimeCall<TimeOutput> time_before(const TimeArgs& args) {
  MERIDRA_TRY(const auto ab, two_instants(args));
  return TimeOutput{std::int64_t{ab.first < ab.second}};
}

TimeCall<TimeOutput> time_compare(const TimeArgs& args) {
  MERIDRA_TRY(const auto ab, two_instants(args));
  // Gives -1 when the first instant is earlier, 1 when it is later and 0 when neither is less.
  return TimeOutput{std::int64_t{ab.first < ab.second ? -1 : ab.second < ab.first ? 1 : 0}};
}

TimeCall<TimeOutput> time_equal(const TimeArgs& args) {
  MERIDRA_TRY(const auto ab, two_instants(args));
  return TimeOutput{std::int64_t{ab.first == ab.second}};
}

TimeCall<TimeOutput> dur_ns(const TimeArgs& args) { return duration(args, 1); }
TimeCall<TimeOutput> dur_us(const TimeArgs& args) { return duration(args, 1000); }
TimeCall<TimeOutput> dur_ms(const TimeArgs& args) { return duration(args, 1'000'000); }
TimeCall<TimeOutput> dur_s(const TimeArgs& args) { return duration(args, kNanosPerSecond); }
TimeCall<TimeOutput> dur_m(const TimeArgs& args) { return duration(args, 60 * kNanosPerSecond); }
TimeCall<TimeOutput> dur_h(const TimeArgs& args) { return duration(args, 3600 * kNanosPerSecond); }

TimeCall<TimeOutput> time_add(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({2}));
  MERIDRA_TRY(const NaiveDateTime t, args.instant(0, kFirstTimeArg));
  MERIDRA_TRY(const std::int64_t d, args.integer(1, kSecondIntArg));
  // The duration is in nanoseconds, as the dur_ functions give it, and may be negative. A result
  // that cannot be represented comes back empty and is reported as a creation error.
  const auto r = add_nanos(t, d);
  if (!r) return Err{TimeFailure::of(TimeError::TimeCreationError)};
  return TimeOutput{*r};
}

TimeCall<TimeOutput> time_add_date(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({2, 3, 4}));
  MERIDRA_TRY(const NaiveDateTime t, args.instant(0, kFirstTimeArg));
  std::int64_t parts[3] = {};
  const char* errors[3] = {kSecondIntArg, kThirdIntArg, kFourthIntArg};
  // Argument i fills parts[i - 1] and uses the message at the same index, so both arrays must keep
  // the argument order. Parts left out stay zero.
  for (std::size_t i = 1; i < args.size(); ++i) {
    MERIDRA_TRY(parts[i - 1], args.integer(i, errors[i - 1]));
  }
  MERIDRA_TRY(const NaiveDateTime r, lift(add_date_parts(t, parts[0], parts[1], parts[2])));
  return TimeOutput{r};
}

TimeCall<TimeOutput> time_sub(const TimeArgs& args) {
  MERIDRA_TRY(const auto ab, two_instants(args));
  // The operand order sets the sign: the first argument is the minuend.
  return TimeOutput{time_diff_nanos(ab.first, ab.second)};
}

TimeCall<TimeOutput> time_since(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  // The clock reading comes first here and second in time_until, which is what gives the two
  // functions opposite signs.
  return TimeOutput{time_diff_nanos(utc_now(), t)};
}

TimeCall<TimeOutput> time_until(const TimeArgs& args) {
  MERIDRA_TRY(const NaiveDateTime t, only_instant(args));
  return TimeOutput{time_diff_nanos(t, utc_now())};
}

TimeCall<TimeOutput> time_trunc(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({2}));
  MERIDRA_TRY(const NaiveDateTime t, args.instant(0, kFirstTimeArg));
  const ExtValue& unit = args[1];
  // The type of the second argument picks the meaning: an integer is a span in nanoseconds, a text
  // is a unit name. Another type gets the field-name message.
  if (unit.value_type == static_cast<std::int32_t>(ExtValueType::Integer)) {
    MERIDRA_TRY(const NaiveDateTime r, lift(truncate_by_span(t, unit.value.integer, false)));
    return TimeOutput{r};
  }
  if (unit.value_type != static_cast<std::int32_t>(ExtValueType::Text)) return Err{TimeFailure::text(kFieldNameArg)};
  if (!args.has_text_payload(1)) return Err{bare_error()};
  // Required by truncate_to_unit, which would treat an unknown name as "second".
  if (!is_trunc_unit(unit.text())) return Err{TimeFailure::text(kUnknownName)};
  MERIDRA_TRY(const NaiveDateTime r, lift(truncate_to_unit(t, unit.text())));
  return TimeOutput{r};
}

TimeCall<TimeOutput> time_round(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({2}));
  MERIDRA_TRY(const NaiveDateTime t, args.instant(0, kFirstTimeArg));
  MERIDRA_TRY(const std::int64_t span, args.integer(1, kSecondIntArg));
  // The same helper as the integer form of time_trunc, with the flag set to round instead of cut.
  // Unit names are not accepted here.
  MERIDRA_TRY(const NaiveDateTime r, lift(truncate_by_span(t, span, true)));
  return TimeOutput{r};
}

TimeCall<TimeOutput> time_fmt_iso(const TimeArgs& args) { return format(args, TimeTextForm::Iso); }
TimeCall<TimeOutput> time_fmt_datetime(const TimeArgs& args) { return format(args, TimeTextForm::DateTime); }
TimeCall<TimeOutput> time_fmt_date(const TimeArgs& args) { return format(args, TimeTextForm::Date); }
TimeCall<TimeOutput> time_fmt_time(const TimeArgs& args) { return format(args, TimeTextForm::Time); }

// A text in none of the known forms yields the parse message; an argument without a text payload
// yields an error with no message.
TimeCall<TimeOutput> time_parse(const TimeArgs& args) {
  MERIDRA_CHECK(args.arity({1}));
  if (!args.has_text_payload(0)) return Err{bare_error()};
  const auto t = parse_time_text(args[0].text());
  if (!t) return Err{TimeFailure::text(kParseFailed)};
  return TimeOutput{*t};
}

}  // namespace quorl::core::time_body
