/*
 * Calls the date-time functions directly, without SQL, and compares their results with fixed text.
 * A table row holds a function, its arguments and the expected text; expect_all passes each row to
 * run, and shown turns the result into text, sending an instant through time_fmt_iso first.
 * Instants that serve as arguments come from at, which parses them with time_parse, so a fault in
 * the parser or the ISO formatter shows up in many tables at once. Argument values have one owner
 * and are released by the call that takes them. The codec, the registration and the handling of a
 * missing argument array are tested apart from the tables.
 */
#include "sql/extensions/time/time_extension.hpp"

#include <limits>

#include "ext_test_util.hpp"
#include "sql/core/ext/extension_registry.hpp"
#include "sql/core/ext/registration.hpp"
#include "sql/extensions/time/time_value.hpp"

namespace quorl::core {
namespace {

using ext_test::blob;
using ext_test::describe;
using ext_test::text;
using I = std::int64_t;

ExtValue integer(I v) { return ExtValue::integer(v); }

// An argument list: built from owned values, each released after the call.
struct Call {
  ScalarFunction f;
  // Plain handles, not owners: run releases them after the call, so a row can be run only once.
  std::vector<ExtValue> args;
};

// Takes a vector, unlike ext_test::call, because the rows of a table store their arguments in one.
// The list lives until the return expression is done, so the arguments stay valid during the call
// and are released after the result has its owner.
UniqueExtValue run(ScalarFunction f, std::vector<ExtValue> args) {
  ExtValueList list;
  for (const ExtValue& a : args) list.push_back(a);
  return UniqueExtValue(f(static_cast<std::int32_t>(list.size()), list.data()));
}

// The instant an RFC 3339 (or other accepted) text names, as its TimeValue blob.
ExtValue at(const char* s) {
  UniqueExtValue v = run(time_parse, {text(s)});
  // A failed parse does not stop the test. The error value is passed on as the argument, and the
  // row that uses it then fails as well.
  EXPECT_EQ(v->type(), ExtValueType::Blob) << s << ": " << describe(v.get());
  // Ownership goes to the caller, which must hand the value to exactly one call.
  return v.release();
}

// The ISO text of a function's result when it is an instant, else its description.
std::string shown(const UniqueExtValue& v) {
  // Every blob is taken to be an instant, so this helper suits only functions whose blob results
  // are TimeValues.
  if (v->type() != ExtValueType::Blob) return describe(v.get());
  // A new blob value is built for the inner call, because run releases its arguments while v still
  // belongs to the caller.
  UniqueExtValue s = run(time_fmt_iso, {ExtValue::from_blob(v->blob())});
  return std::string(s->text());
}

void expect_all(const std::vector<std::pair<Call, std::string>>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    UniqueExtValue got = run(cases[i].first.f, cases[i].first.args);
    // Rows have no names, so the index is what identifies a failing one.
    EXPECT_EQ(shown(got), cases[i].second) << "case " << i;
  }
}

// Checks the 13-byte form: a version byte, eight bytes of seconds and four bytes of nanoseconds,
// both numbers with the high byte first. Decoding has to reject a wrong size, a wrong version, a
// nanosecond count that does not fit its second, and seconds outside the calendar's range.
TEST(TimeValue, Codec) {
  const std::vector<std::uint8_t> epoch = {1, 0, 0, 0, 0x0E, 0x77, 0x91, 0xF7, 0, 0, 0, 0, 0};
  auto t = decode_time_blob(epoch);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->unix_seconds(), 0);
  // Encoding the decoded value must give back the same bytes, so neither direction can change the
  // layout alone.
  const TimeBlob again = encode_time_blob(*t);
  EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), epoch);

  // Builds a version 1 blob from raw numbers, so that values the encoder might never produce can
  // be tried.
  const auto with = [](std::int64_t field, std::uint32_t nanos) {
    std::vector<std::uint8_t> b(13);
    b[0] = 1;
    // The cast to unsigned makes the shift of a negative count plain bit movement; -1 becomes
    // eight bytes of 0xFF. The first byte is shifted by 56 and the last by 0.
    for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(field) >> (56 - 8 * i));
    for (int i = 0; i < 4; ++i) b[9 + i] = static_cast<std::uint8_t>(nanos >> (24 - 8 * i));
    return b;
  };
  const auto error_of = [](std::vector<std::uint8_t> b) {
    auto r = decode_time_blob(b);
    return r.ok() ? std::string("ok") : std::string(time_error_text(r.error()));
  };
  // The version byte is 1 here, so only the length, one short and then one over, can cause the
  // refusal.
  EXPECT_EQ(error_of(std::vector<std::uint8_t>(12, 1)), "invalid time blob size");
  EXPECT_EQ(error_of(std::vector<std::uint8_t>(14, 1)), "invalid time blob size");
  auto v0 = epoch;
  v0[0] = 0;
  EXPECT_EQ(error_of(v0), "mismatch time blob version");
  v0[0] = 2;
  EXPECT_EQ(error_of(v0), "mismatch time blob version");
  // The seconds field counts from the start of year one, so this offset turns a Unix second into a
  // field value.
  const std::int64_t e = kEpochFromYearOne;
  EXPECT_EQ(error_of(with(e + 59, 1'500'000'000)), "ok");  // a leap second
  // Nanoseconds of 1,000,000,000 or more mean a leap second and are accepted only when the second
  // of the minute is 59. With 58 the same count is refused, and 2,000,000,000 is too much even at
  // 59.
  EXPECT_EQ(error_of(with(e + 58, 1'500'000'000)), "invalid datetime format");
  EXPECT_EQ(error_of(with(e + 59, 2'000'000'000)), "invalid datetime format");
  EXPECT_EQ(error_of(with(-1, 0)), "ok");  // 0000-12-31T23:59:59Z
  // The last second of the year 262142, the highest one accepted; one more is refused. The lowest
  // accepted value, below, is the first second of the year -262143.
  EXPECT_EQ(error_of(with(8'272'402'473'599, 0)), "ok");
  EXPECT_EQ(error_of(with(8'272'402'473'600, 0)), "invalid datetime format");
  EXPECT_EQ(error_of(with(-8'272'465'632'000, 0)), "ok");
  EXPECT_EQ(error_of(with(-8'272'465'632'001, 0)), "invalid datetime format");
  // Taking the epoch offset from the smallest 64-bit number would overflow, so the decoder has to
  // report an error here and not wrap round to a valid date.
  EXPECT_EQ(error_of(with(std::numeric_limits<std::int64_t>::min(), 0)), "invalid datetime format");
  EXPECT_EQ(error_of(with(std::numeric_limits<std::int64_t>::max(), 0)), "invalid datetime format");
  // The extremes decode and write back.
  EXPECT_EQ(shown(run(time_date, {integer(262142), integer(12), integer(31), integer(23), integer(59), integer(59)})),
            "+262142-12-31T23:59:59Z");
  // The result passes through encoding, decoding and formatting. A year outside 0 to 9999 is
  // written with its sign.
  EXPECT_EQ(shown(run(time_date, {integer(-262143), integer(1), integer(1), integer(0), integer(0), integer(0)})),
            "-262143-01-01T00:00:00Z");
}

// Covers the functions that build an instant from numbers, and the error each gives for a wrong
// count, a wrong type or a value out of range.
TEST(TimeFunctions, Constructors) {
  // Months and days outside their range carry over: February 30 of 2024 is one day past the 29th,
  // so March 1, and month -1 of 2023 is two before January, so November 2022. time_date takes six,
  // seven or eight arguments, the last two being nanoseconds and an offset in seconds that is
  // subtracted, so 12:00 with 3600 is 11:00. Counts before the epoch round down to a whole second:
  // -1 millisecond is second -1 plus 999,000,000 nanoseconds. Extreme inputs must end in an error,
  // not in wrapped arithmetic.
  expect_all({
      {{make_date, {integer(2024), integer(2), integer(30)}}, "2024-03-01T00:00:00Z"},
      {{make_date, {integer(2023), integer(13), integer(1)}}, "2024-01-01T00:00:00Z"},
      {{make_date, {integer(2023), integer(-1), integer(1)}}, "2022-11-01T00:00:00Z"},
      {{make_date, {integer(2023), integer(1), integer(0)}}, "2022-12-31T00:00:00Z"},
      {{make_date, {integer(-1), integer(1), integer(1)}}, "-0001-01-01T00:00:00Z"},
      {{make_date, {integer(0), integer(0), integer(1)}}, "-0001-12-01T00:00:00Z"},
      {{make_date, {integer(2024), ExtValue::real(1.5), integer(1)}}, "Error 14: all parameters should be integers"},
      {{make_date, {integer(2024), text("1"), integer(1)}}, "Error 14: all parameters should be integers"},
      {{make_date, {integer(2024), integer(1)}}, "Error 2"},
      {{make_date, {integer(300000), integer(1), integer(1)}}, "Error 14: time creation error"},
      {{make_date, {integer(1), integer(1), integer(std::numeric_limits<I>::max())}}, "Error 14: time creation error"},
      {{make_timestamp, {integer(2024), integer(1), integer(1), integer(12), integer(30), integer(15)}},
       "2024-01-01T12:30:15Z"},
      {{time_date,
        {integer(2024), integer(1), integer(1), integer(12), integer(0), integer(0), integer(0), integer(3600)}},
       "2024-01-01T11:00:00Z"},
      {{time_date, {integer(2024), integer(1), integer(1), integer(0), integer(0), integer(0), integer(5)}},
       "2024-01-01T00:00:00.000000005Z"},
      {{time_date, {integer(2024), integer(1), integer(1), integer(1)}}, "Error 2"},
      {{time_date, {integer(2024), integer(1), integer(1), integer(1), integer(1)}}, "Error 2"},
      {{time_date,
        {integer(1), integer(1), integer(1), integer(0), integer(0), integer(std::numeric_limits<I>::min()), integer(0),
         integer(1)}},
       "Error 14: time creation error"},
      {{time_unix, {integer(1700000000)}}, "2023-11-14T22:13:20Z"},
      {{time_unix, {integer(59), integer(1500000000)}}, "1970-01-01T00:00:60.500000000Z"},
      {{time_unix, {integer(58), integer(1500000000)}}, "Error 1"},
      {{time_unix, {integer(0), integer(-1)}}, "Error 1"},
      {{time_unix, {integer(std::numeric_limits<I>::max())}}, "Error 1"},
      {{to_timestamp, {integer(0)}}, "1970-01-01T00:00:00Z"},
      {{to_timestamp, {integer(0), integer(0)}}, "Error 2"},
      {{time_unix, {ExtValue::null()}}, "Error 14: all parameters should be integers"},
      {{time_milli, {integer(-1)}}, "1969-12-31T23:59:59.999000000Z"},
      {{time_micro, {integer(1500001)}}, "1970-01-01T00:00:01.500001000Z"},
      {{time_nano, {integer(std::numeric_limits<I>::min())}}, "1677-09-21T00:12:43.145224192Z"},
      {{time_milli, {integer(std::numeric_limits<I>::max())}}, "Error 1"},
      {{time_milli, {ExtValue::real(1)}}, "Error 14: parameter should be an integer"},
      {{time_now, {integer(1)}}, "Error 2"},
      {{dur_h, {integer(1)}}, "Error 2"},
  });
  // The clock has no fixed answer, so only the size of the blob is checked.
  UniqueExtValue now = run(time_now, {});
  EXPECT_EQ(now->blob().size(), 13u);
}

TEST(TimeFunctions, Parse) {
  // The offset is subtracted to reach UTC: 10:20:30-01:30 gives 11:50:30. Text without an offset
  // is read as UTC, a date alone means midnight, and a time alone falls on the first day of year
  // one. Unlike make_date, the parser refuses February 30 and does not carry it into March. An
  // argument that is not text gives a different error from text that cannot be parsed.
  expect_all({
      {{time_parse, {text("2024-03-05T10:20:30.5+02:00")}}, "2024-03-05T08:20:30.500000000Z"},
      {{time_parse, {text("2024-03-05t10:20:30z")}}, "2024-03-05T10:20:30Z"},
      {{time_parse, {text("2024-03-05 10:20:30-01:30")}}, "2024-03-05T11:50:30Z"},
      {{time_parse, {text("2024-03-05 10:20:30")}}, "2024-03-05T10:20:30Z"},
      {{time_parse, {text("2024-03-05")}}, "2024-03-05T00:00:00Z"},
      {{time_parse, {text("10:20:30")}}, "0001-01-01T10:20:30Z"},
      {{time_parse, {text("2024-03-05 10:20")}}, "Error 14: error parsing datetime string"},
      {{time_parse, {text("2024-02-30")}}, "Error 14: error parsing datetime string"},
      {{time_parse, {text("")}}, "Error 14: error parsing datetime string"},
      {{time_parse, {integer(42)}}, "Error 1"},
      {{time_parse, {}}, "Error 2"},
  });
}

// Compares the named fields of time_get with the dedicated getters, which do not always agree on
// type or value, and checks the conversions to Unix counts.
TEST(TimeFunctions, FieldsAndConversions) {
  const char* may = "2024-05-17T13:45:12.25Z";  // a Friday
  // The century is the year divided by 100 and cut toward zero, so 2024 gives 20 and -2024 gives
  // -20. January 1, 2021 lies in ISO week 53 of 2020. For a leap second time_get_nano returns the
  // stored 1500000000, while the field nano leaves out the extra second and gives 500000000. Half
  // a second before the epoch is Unix second -1, rounded down, but exactly -500 milliseconds.
  // Nanoseconds for the year 2300 do not fit in 64 bits, which is an error.
  expect_all({
      {{time_get, {at(may), text("century")}}, "Integer 20"},
      {{time_get, {at("-2024-05-17T00:00:00Z"), text("century")}}, "Integer -20"},
      {{time_get, {at(may), text("quarter")}}, "Integer 2"},
      {{time_get, {at(may), text("second")}}, "Float 12.250000"},
      {{time_get, {at(may), text("milli")}}, "Integer 250"},
      {{time_get, {at(may), text("epoch")}}, "Float 1715953512.250000"},
      {{time_get, {at("2024-05-19T00:00:00Z"), text("isodow")}}, "Integer 0"},
      {{time_get, {at("2024-05-20T00:00:00Z"), text("isodow")}}, "Integer 1"},
      {{time_get_weekday, {at("2024-05-18T00:00:00Z")}}, "Integer 6"},
      {{time_get, {at("2021-01-01T00:00:00Z"), text("isoyear")}}, "Integer 2020"},
      {{time_get_isoweek, {at("2021-01-01T00:00:00Z")}}, "Integer 53"},
      {{time_get_yearday, {at("2024-12-31T00:00:00Z")}}, "Integer 366"},
      {{time_get_second, {at(may)}}, "Integer 12"},
      {{time_get_nano, {run(time_unix, {integer(59), integer(1500000000)}).release()}}, "Integer 1500000000"},
      {{time_get, {run(time_unix, {integer(59), integer(1500000000)}).release(), text("nano")}}, "Integer 500000000"},
      {{time_get, {at(may), text("week")}}, "Error 14: Matching variant not found"},
      {{time_get, {at(may), text("Year")}}, "Error 14: Matching variant not found"},
      {{time_get, {at(may), integer(3)}}, "Error 14: 2nd parameter: should be a field name"},
      {{time_get_year, {text("2024-01-01")}}, "Error 14: invalid time blob size"},
      {{time_get_year, {ExtValue::null()}}, "Error 14: parameter should be a time blob"},
      {{time_to_unix, {at("1969-12-31T23:59:59.5Z")}}, "Integer -1"},
      {{time_to_milli, {at("1969-12-31T23:59:59.5Z")}}, "Integer -500"},
      {{time_to_micro, {at(may)}}, "Integer 1715953512250000"},
      {{time_to_nano, {at(may)}}, "Integer 1715953512250000000"},
      {{time_to_nano, {at("2300-01-01T00:00:00Z")}}, "Error 1"},
  });
}

TEST(TimeFunctions, ComparisonsAndArithmetic) {
  const char* a = "2024-01-31T10:00:00Z";
  // time_add counts in nanoseconds. time_sub stops at the 64-bit limits: 300 years are about
  // 9.47e18 nanoseconds, above the largest value of about 9.22e18. time_add_date moves to the last
  // day of a shorter month, and does so after the years and again after the months: February 29,
  // 2024 plus one year is February 28, 2025, and one more month gives March 28, where a single
  // step of 13 months would give March 29.
  expect_all({
      {{time_compare, {at(a), at(a)}}, "Integer 0"},
      {{time_after, {at(a), at(a)}}, "Integer 0"},
      {{time_before, {at(a), at(a)}}, "Integer 0"},
      {{time_equal, {at(a), at(a)}}, "Integer 1"},
      {{time_compare, {at(a), at("2024-01-31T10:00:00.000000001Z")}}, "Integer -1"},
      {{time_after, {at("2025-01-01T00:00:00Z"), at(a)}}, "Integer 1"},
      {{time_equal, {at(a), integer(1)}}, "Error 14: 2nd parameter: should be a time blob"},
      {{time_compare, {ExtValue::null(), at(a)}}, "Error 14: 1st parameter: should be a time blob"},
      {{time_add, {at(a), run(dur_h, {}).release()}}, "2024-01-31T11:00:00Z"},
      {{time_add, {at(a), integer(-1)}}, "2024-01-31T09:59:59.999999999Z"},
      {{time_add, {at(a), ExtValue::real(1.5)}}, "Error 14: 2nd parameter: should be an integer"},
      {{time_add, {at("+262142-12-31T23:59:59Z"), integer(std::numeric_limits<I>::max())}},
       "Error 14: time creation error"},
      {{time_sub, {at("2024-01-02T00:00:00Z"), at("2024-01-01T00:00:00Z")}}, "Integer 86400000000000"},
      {{time_sub, {at(a), at(a)}}, "Integer 0"},
      {{time_sub, {at("2300-01-01T00:00:00Z"), at("2000-01-01T00:00:00Z")}}, "Integer 9223372036854775807"},
      {{time_sub, {at("2000-01-01T00:00:00Z"), at("2300-01-01T00:00:00Z")}}, "Integer -9223372036854775808"},
      {{time_add_date, {at(a), integer(0), integer(1)}}, "2024-02-29T10:00:00Z"},
      {{time_add_date, {at("2024-02-29T00:00:00Z"), integer(1)}}, "2025-02-28T00:00:00Z"},
      {{time_add_date, {at("2024-02-29T00:00:00Z"), integer(1), integer(1)}}, "2025-03-28T00:00:00Z"},
      {{time_add_date, {at("2024-02-29T00:00:00Z"), integer(0), integer(0), integer(-1)}}, "2024-02-28T00:00:00Z"},
      {{time_add_date, {at(a), integer(0), integer(-25)}}, "2021-12-31T10:00:00Z"},
      {{time_add_date, {at(a), integer(std::numeric_limits<I>::max())}}, "Error 14: time creation error"},
      {{time_add_date, {at(a), integer(0), text("1")}}, "Error 14: 3rd parameter: should be an integer"},
      {{time_add_date, {at(a), integer(0), integer(0), ExtValue::null()}},
       "Error 14: 4th parameter: should be an integer"},
      {{time_add_date, {at(a)}}, "Error 2"},
      {{dur_m, {}}, "Integer 60000000000"},
  });
  // These two depend on the clock, so only the sign is fixed: a past instant has a positive time
  // since it and a negative time until it.
  EXPECT_GT(run(time_since, {at("2000-01-01T00:00:00Z")})->value.integer, 0);
  EXPECT_LT(run(time_until, {at("2000-01-01T00:00:00Z")})->value.integer, 0);
}

TEST(TimeFunctions, TruncateRoundAndFormat) {
  const char* t = "2024-05-17T13:45:12.5Z";
  // The second argument of time_trunc is a field name or a step in nanoseconds; time_round takes
  // only the step. Weeks start on Monday, so January 1, 2025 goes back to December 30, 2024. A
  // step must be positive, and the instant must fit in 64-bit nanoseconds. Truncation goes toward
  // the past even before 1970, and rounding sends an exact half upward: 10:30 becomes 11:00. A
  // format offset must stay below a full day: 86399 seconds moves 03:04:05 to 03:04:04 on the next
  // day, and 86400 is refused.
  expect_all({
      {{time_trunc, {at(t), text("month")}}, "2024-05-01T00:00:00Z"},
      {{time_trunc, {at(t), text("quarter")}}, "2024-04-01T00:00:00Z"},
      {{time_trunc, {at(t), text("year")}}, "2024-01-01T00:00:00Z"},
      {{time_trunc, {at(t), text("decade")}}, "2020-01-01T00:00:00Z"},
      {{time_trunc, {at(t), text("century")}}, "2000-01-01T00:00:00Z"},
      {{time_trunc, {at(t), text("millennium")}}, "2000-01-01T00:00:00Z"},
      {{time_trunc, {at(t), text("day")}}, "2024-05-17T00:00:00Z"},
      {{time_trunc, {at(t), text("hour")}}, "2024-05-17T13:00:00Z"},
      {{time_trunc, {at(t), text("minute")}}, "2024-05-17T13:45:00Z"},
      {{time_trunc, {at("2025-06-04T15:00:00Z"), text("week")}}, "2025-06-02T00:00:00Z"},
      {{time_trunc, {at("2025-01-01T08:00:00Z"), text("week")}}, "2024-12-30T00:00:00Z"},
      {{time_trunc, {at("2024-12-30T23:59:59Z"), text("week")}}, "2024-12-30T00:00:00Z"},
      {{time_trunc, {at("2024-05-17T13:45:12.123456789Z"), text("milli")}}, "2024-05-17T13:45:12.123000000Z"},
      {{time_trunc, {at("2024-05-17T13:45:12.123456789Z"), text("micro")}}, "2024-05-17T13:45:12.123456000Z"},
      {{time_trunc, {at("2024-05-17T13:45:12.123456789Z"), text("second")}}, "2024-05-17T13:45:12Z"},
      {{time_trunc, {at(t), text("nano")}}, "Error 14: Matching variant not found"},
      {{time_trunc, {at(t), text("Month")}}, "Error 14: Matching variant not found"},
      {{time_trunc, {at(t), ExtValue::real(1)}}, "Error 14: 2nd parameter: should be a field name"},
      {{time_trunc, {at(t), integer(0)}}, "Error 14: rounding error"},
      {{time_round, {at(t), integer(-5)}}, "Error 14: rounding error"},
      {{time_round, {at("2300-01-01T00:00:00Z"), integer(5)}}, "Error 14: rounding error"},
      {{time_trunc, {at("1969-12-31T23:30:00Z"), run(dur_h, {}).release()}}, "1969-12-31T23:00:00Z"},
      {{time_trunc, {at(t), integer(86400000000000)}}, "2024-05-17T00:00:00Z"},
      {{time_round, {at("2024-05-17T10:30:00Z"), run(dur_h, {}).release()}}, "2024-05-17T11:00:00Z"},
      {{time_round, {at("2024-05-17T10:29:59.999999999Z"), run(dur_h, {}).release()}}, "2024-05-17T10:00:00Z"},
      {{time_round, {at(t), text("1")}}, "Error 14: 2nd parameter: should be an integer"},
      {{time_fmt_iso, {at("2024-01-02T03:04:05Z")}}, "Text 2024-01-02T03:04:05Z"},
      {{time_fmt_iso, {at("2024-01-02T03:04:05.000000005Z")}}, "Text 2024-01-02T03:04:05.000000005Z"},
      {{time_fmt_iso, {at("2024-01-02T03:04:05Z"), integer(3600)}}, "Text 2024-01-02T04:04:05+01:00"},
      {{time_fmt_iso, {at("2024-01-02T03:04:05Z"), integer(-1800)}}, "Text 2024-01-02T02:34:05-00:30"},
      {{time_fmt_datetime, {at("2024-01-02T03:04:05Z"), integer(86399)}}, "Text 2024-01-03 03:04:04"},
      {{time_fmt_datetime, {at("2024-01-02T03:04:05Z"), integer(86400)}}, "Error 14: invalid datetime format"},
      {{time_fmt_date, {at("2024-01-02T03:04:05Z"), text("3600")}}, "Error 14: 2nd parameter: should be an integer"},
      {{time_fmt_date, {at("2024-01-02T03:04:05Z")}}, "Text 2024-01-02"},
      {{time_fmt_time, {run(time_unix, {integer(86399), integer(1000000000)}).release()}}, "Text 23:59:60"},
      {{time_fmt_date, {run(make_date, {integer(12345), integer(1), integer(1)}).release()}}, "Text +12345-01-01"},
  });
}

TEST(TimeExtension, Registration) {
  ExtensionRegistry registry;
  const ExtensionApi api = registration_api(registry);
  ASSERT_EQ(register_time_extension(&api), 0);
  // Each name has its own entry, so an alias such as now counts beside time_now. Adding or
  // removing a name changes this number here and after the second run.
  EXPECT_EQ(registry.function_count(), 52u);
  for (const char* name :
       {"now", "date_part", "date_add", "age", "date_trunc", "time_parse", "dur_h", "make_timestamp"}) {
    EXPECT_NE(registry.find_function(name), nullptr) << name;
  }
  // An alias must carry the same function pointer, not merely one that behaves alike.
  EXPECT_EQ(std::get<ExternalScalar>(registry.find_function("now")->implementation).call,
            std::get<ExternalScalar>(registry.find_function("time_now")->implementation).call);
  ASSERT_EQ(register_time_extension(&api), 0);  // a second run replaces the entries
  EXPECT_EQ(registry.function_count(), 52u);
  ext_test::expect_refusals_reported(register_time_extension, register_time_trunc, api);
}

// Without arguments nothing is read: the arity check comes first.
TEST(TimeExtension, ArityBeforeArguments) {
  // Lives on the stack and holds no memory, so nothing has to release it.
  ExtValue junk = ExtValue::integer(1);
  for (ScalarFunction f : {time_get_year, time_add, time_trunc, time_fmt_iso, time_parse, make_date, time_unix}) {
    EXPECT_EQ(describe(UniqueExtValue(f(0, nullptr)).get()), "Error 2");
    // Three is a valid count for make_date, so there it is the null array that has to be refused;
    // reading it would crash the test.
    EXPECT_EQ(describe(UniqueExtValue(f(3, nullptr)).get()), "Error 2");
    // A negative count comes with a readable value, which shows that the count alone is enough for
    // a refusal.
    EXPECT_EQ(describe(UniqueExtValue(f(-1, &junk)).get()), "Error 2");
  }
}

}  // namespace
}  // namespace quorl::core
