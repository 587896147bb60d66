/*
 * Fixes the number rules of the engine: reading text and blobs as numbers, arithmetic at the edges
 * of 64 bits, casts, and literals in SQL text. Several readers take the same text and differ
 * deliberately in what they do with a broken exponent, an out-of-range integer or no number at
 * all, so a change to one should be checked against the tables of the others. Most tables compare
 * through `expect_same`, which also tells an integer from a real of equal value.
 */
#include "sql/core/types/numeric.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sql/core/types/numeric_literal.hpp"
#include "sql/core/types/text_to_number.hpp"

namespace quorl::core {
namespace {

// Exact bounds matter here: kMax + 1 is 2^63, which a double holds exactly, so the overflow cases
// can compare reals without tolerance.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
const double kInf = std::numeric_limits<double>::infinity();

// Compares exactly, -0.0 apart from 0.0.
void expect_same(const Value& got, const Value& want, const std::string& label) {
  // The kinds must agree before `as_float` is called on both sides. A failure here leaves just
  // this helper, and the caller's loop goes on to its next case.
  ASSERT_EQ(got.kind(), want.kind()) << label << ": " << got.debug();
  if (got.is_float()) {
    EXPECT_EQ(got.as_float(), want.as_float()) << label;
    // `==` holds between 0.0 and -0.0, so the sign needs its own check.
    EXPECT_EQ(std::signbit(got.as_float()), std::signbit(want.as_float())) << label;
  } else {
    // The kinds are already known to be equal, so the second arm accepts a NULL against a NULL
    // without relying on `eq` for it.
    EXPECT_TRUE(got.eq(want) || got.is_null()) << label << ": " << got.debug();
  }
}

// The longest leading number counts and the rest is dropped. An unfinished exponent goes entirely,
// so "1e" is the integer 1, while the point in "5." is enough to make a real. 9007199254740993 is
// 2^53 + 1, which no double can hold, so it shows that integers do not pass through a double. "-0"
// loses its sign as an integer and "-0.0" keeps it.
TEST(NumericFromValue, ArithmeticReadingOfText) {
  struct Case { const char* text; Value want; };
  const Case cases[] = {
      {"12abc", Value::integer(12)},
      {" \t-7 \n", Value::integer(-7)},
      {"1.5xyz", Value::real(1.5)},
      {"abc", Value::integer(0)},
      {"", Value::integer(0)},
      {"-", Value::integer(0)},
      {".", Value::integer(0)},
      {"e5", Value::integer(0)},
      {"1e3", Value::real(1000.0)},
      {"1e", Value::integer(1)},
      {"1e+", Value::integer(1)},
      {"5.", Value::real(5.0)},
      {".5", Value::real(0.5)},
      {"0x10", Value::integer(0)},
      {"inf", Value::integer(0)},
      {"1e999", Value::real(kInf)},
      {"-1e999", Value::real(-kInf)},
      {"1e-999", Value::real(0.0)},
      {"99999999999999999999", Value::real(1e20)},
      // Integer-looking text past 64 bits is the real it denotes, not the saturated integer.
      {"9223372036854775808", Value::real(9223372036854775808.0)},
      {"9223372036854775807", Value::integer(kMax)},
      {"-9223372036854775809", Value::real(-9223372036854775808.0)},
      {"9007199254740993", Value::integer(9007199254740993)},
      {"-9223372036854775808", Value::integer(kMin)},
      {"-0", Value::integer(0)},
      {"-0.0", Value::real(-0.0)},
      {"+3", Value::integer(3)},
      {"0.1", Value::real(0.1)},
      {"3.141592653589793", Value::real(3.141592653589793)},
      {"1.7976931348623157e308", Value::real(1.7976931348623157e308)},
      {"4.9406564584124654e-324", Value::real(4.9406564584124654e-324)},
      {"123456789.123456789", Value::real(123456789.123456789)},
      {"2.5E-3", Value::real(0.0025)},
  };
  for (const Case& c : cases) expect_same(Numeric::from_value(Value::text(c.text)).to_value(), c.want, c.text);
  // Blob bytes are read like text, and the reading stops at the 0xff byte.
  EXPECT_EQ(Numeric::from_value(Value::blob({'4', '2', 0xff})), Numeric::integer(42));
  EXPECT_TRUE(Numeric::from_value(Value::real(std::nan(""))).is_null());
  EXPECT_TRUE(Numeric::from_value(Value::null()).is_null());
  // The parser reports None for text without a number, where `from_value` gives the integer 0.
  EXPECT_EQ(parse_text_as_numeric("e5").kind, TextNumberKind::None);
  EXPECT_EQ(parse_text_as_numeric("5.").kind, TextNumberKind::Real);
  EXPECT_EQ(parse_text_as_numeric("12").kind, TextNumberKind::Integer);
}

// An integer result that does not fit becomes a real: kMax * 2 is 2^64 - 2, which rounds to 2^64.
// Integer division cuts toward zero, so -7 / 2 is -3. Division by zero is NULL for reals too, and
// inf - inf would be NaN, which `Numeric` turns into NULL.
TEST(NumericOps, OverflowDivisionAndNull) {
  using N = Numeric;
  struct Case { N got; N want; const char* label; };
  const Case cases[] = {
      {N::add(N::integer(kMax), N::integer(1)), N::real(9223372036854775808.0), "max + 1"},
      {N::sub(N::integer(kMin), N::integer(1)), N::real(-9223372036854775808.0), "min - 1"},
      {N::mul(N::integer(kMax), N::integer(2)), N::real(18446744073709551616.0), "max * 2"},
      {N::mul(N::integer(-3), N::integer(4)), N::integer(-12), "-3 * 4"},
      {N::div(N::integer(7), N::integer(2)), N::integer(3), "7 / 2"},
      {N::div(N::integer(-7), N::integer(2)), N::integer(-3), "-7 / 2"},
      {N::div(N::integer(1), N::integer(0)), N::null(), "1 / 0"},
      {N::div(N::real(1.0), N::real(0.0)), N::null(), "1.0 / 0.0"},
      {N::div(N::real(1.0), N::real(-0.0)), N::null(), "1.0 / -0.0"},
      {N::div(N::integer(kMin), N::integer(-1)), N::real(9223372036854775808.0), "min / -1"},
      {N::add(N::null(), N::integer(1)), N::null(), "null + 1"},
      {N::add(N::integer(1), N::real(2.5)), N::real(3.5), "1 + 2.5"},
      {N::sub(N::real(kInf), N::real(kInf)), N::null(), "inf - inf"},
      {N::sub(N::integer(1), N::real(0.5)), N::real(0.5), "operand order kept"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
  EXPECT_TRUE(N::real(std::nan("")).is_null());
}

// Reals are cut toward zero and clamped to the 64-bit range, and NaN becomes 0. NULL alone in this
// table has no integer.
TEST(ValueAsInteger, EveryKind) {
  EXPECT_EQ(value_as_integer(Value::real(3.9)), 3);
  EXPECT_EQ(value_as_integer(Value::real(-3.9)), -3);
  EXPECT_EQ(value_as_integer(Value::real(1e300)), kMax);
  EXPECT_EQ(value_as_integer(Value::real(-1e300)), kMin);
  EXPECT_EQ(value_as_integer(Value::real(std::nan(""))), 0);
  EXPECT_EQ(value_as_integer(Value::text("12abc")), 12);
  EXPECT_EQ(value_as_integer(Value::blob({'-', '8'})), -8);
  EXPECT_EQ(value_as_integer(Value::null()), std::nullopt);
  // The cast clamps digits past 64 bits, whereas `Numeric::from_value` turns the same digits into
  // the real 1e20.
  EXPECT_EQ(cast_text_to_integer("  99999999999999999999x"), kMax);
  EXPECT_EQ(cast_text_to_integer("-99999999999999999999"), kMin);
  EXPECT_EQ(cast_text_to_integer("-9223372036854775808"), kMin);
  EXPECT_EQ(cast_text_to_integer("+"), 0);
}

// `Value::add` is not `Numeric::add`: a text operand concatenates with a number or text, and NULL
// gives back the other operand. A blob with a number or text gives 0.0. Division differs as well:
// 1.0 / 0 is infinity here but NULL in `Numeric::div`, and the text '7' is not read as a number.
TEST(ValueArith, AddMendsOverflowAndConcatenates) {
  struct Case { Value got; Value want; const char* label; };
  const Case cases[] = {
      {Value::add(Value::integer(1), Value::integer(2)), Value::integer(3), "1 + 2"},
      {Value::add(Value::integer(kMax), Value::integer(1)), Value::real(9223372036854775808.0), "max + 1"},
      {Value::add(Value::integer(kMin), Value::integer(-1)), Value::real(-9223372036854775808.0), "min + -1"},
      {Value::add(Value::integer(1), Value::real(2.5)), Value::real(3.5), "1 + 2.5"},
      {Value::add(Value::text("ab"), Value::integer(1)), Value::text("ab1"), "ab + 1"},
      {Value::add(Value::integer(1), Value::text("ab")), Value::text("1ab"), "1 + ab"},
      {Value::add(Value::text("x"), Value::real(0.5)), Value::text("x0.5"), "x + 0.5"},
      {Value::add(Value::text("x"), Value::text("y")), Value::text("xy"), "x + y"},
      {Value::add(Value::null(), Value::text("ab")), Value::text("ab"), "null + ab"},
      {Value::add(Value::blob({1}), Value::integer(1)), Value::real(0.0), "blob + 1"},
      {Value::add(Value::text("t"), Value::blob({1})), Value::real(0.0), "text + blob"},
      {Value::div(Value::integer(7), Value::integer(2)), Value::integer(3), "7 / 2"},
      {Value::div(Value::real(7.0), Value::integer(2)), Value::real(3.5), "7.0 / 2"},
      {Value::div(Value::real(1.0), Value::integer(0)), Value::real(kInf), "1.0 / 0"},
      {Value::div(Value::text("7"), Value::integer(2)), Value::real(0.0), "'7' / 2"},
      {Value::div(Value::integer(1), Value::integer(0)), Value::null(), "1 / 0"},
      {Value::div(Value::integer(kMin), Value::integer(-1)), Value::real(9223372036854775808.0), "min / -1"},
  };
  for (const Case& c : cases) expect_same(c.got, c.want, c.label);
  EXPECT_TRUE(Value::add(Value::null(), Value::blob({1})).is_blob());

  // The in-place forms may change the kind of the value: a count at kMax goes on as a real instead
  // of wrapping round.
  Value count = Value::integer(kMax);
  count.add_assign_i64(1);
  expect_same(count, Value::real(9223372036854775808.0), "count overflow");
  Value total = Value::real(0.5);
  total.add_assign_i64(2);
  expect_same(total, Value::real(2.5), "float += 2");
  Value text = Value::text("a");
  // Text has no in-place addition; the call throws instead of concatenating as `Value::add` does.
  EXPECT_THROW(text.add_assign_i64(1), meridra::common::InvariantError);
  Value sum = Value::integer(10);
  sum.div_assign(Value::integer(4));
  expect_same(sum, Value::integer(2), "10 / 4");
}

// The kind records what the text set out to be, the prefix what can be used of it: "1e" is Real
// with prefix "1", though `from_value` makes it the integer 1. A second point or exponent ends the
// prefix. A lone "." counts as Real, but ".e5" and a bare sign are None.
TEST(NumericPrefix, KindsAndPrefixes) {
  struct Case { const char* text; NumericPrefixKind kind; const char* prefix; };
  const Case cases[] = {
      {"12abc", NumericPrefixKind::Integer, "12"},
      {"-1.5e3x", NumericPrefixKind::Real, "-1.5e3"},
      {"1e", NumericPrefixKind::Real, "1"},
      {"1e+", NumericPrefixKind::Real, "1"},
      {"1.2.3", NumericPrefixKind::Real, "1.2"},
      {"\xE2\x80\x83 42 ", NumericPrefixKind::Integer, "42"},  // Unicode white space trimmed
      {"1e5e6", NumericPrefixKind::Real, "1e5"},
      {".", NumericPrefixKind::Real, "."},
      {"+5", NumericPrefixKind::Integer, "+5"},
      {"+2.5e1x", NumericPrefixKind::Real, "+2.5e1"},
      {"+", NumericPrefixKind::None, ""},
      {"+e5", NumericPrefixKind::None, ""},
      {"-e5", NumericPrefixKind::None, ""},
      {"+-5", NumericPrefixKind::None, ""},
      {"-", NumericPrefixKind::None, ""},
      {".e5", NumericPrefixKind::None, ""},
      {"e5", NumericPrefixKind::None, ""},
      {"", NumericPrefixKind::None, ""},
  };
  for (const Case& c : cases) {
    NumericPrefix p = parse_numeric_prefix(c.text);
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.prefix, c.prefix) << c.text;
  }
}

// The numeric cast gives no value for text without a number, so "abc" is kept apart from ".",
// which casts to 0.0. For "-." the zero is positive, which `expect_same` checks by its sign.
TEST(CastReaders, NumericAndInteger) {
  struct Case { const char* text; std::optional<Value> want; };
  const Case numeric[] = {
      // Past 64 bits: the double nearest to the digits (the compiler's reading of the same literal), as a
      // NUMERIC column stores the text; not cut to 15 digits.
      {"12345678901234567890", Value::real(12345678901234567890.0)},
      {"-12345678901234567890", Value::real(-12345678901234567890.0)},
      {"88013453844128641451", Value::real(88013453844128641451.0)},
      {"9223372036854775808", Value::real(9223372036854775808.0)},
      {"3.5abc", Value::real(3.5)},
      {"42", Value::integer(42)},
      {".", Value::real(0.0)},
      {"-.", Value::real(0.0)},
      {"abc", std::nullopt},
  };
  for (const Case& c : numeric) {
    auto got = checked_cast_text_to_numeric(c.text);
    // Once both sides agree on having a value, checking `got` alone is enough to dereference
    // `c.want` too.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) expect_same(*got, *c.want, c.text);
  }
  // The integer reader has no such empty answer: "" and "x" give 0, a fraction is cut off, and
  // digits out of range clamp to kMax or kMin.
  struct IntCase { const char* text; std::int64_t want; };
  const IntCase ints[] = {
      {" 42 ", 42}, {"+5", 5}, {"+5x", 5}, {"-5x", -5}, {"5.9", 5}, {"99999999999999999999", kMax}, {"", 0},
      {"-9223372036854775808", kMin}, {"-9223372036854775809", kMin}, {"x", 0},
  };
  for (const IntCase& c : ints) EXPECT_EQ(text_to_integer_value(c.text).as_integer(), c.want) << c.text;
}

// Hex digits are taken as a 64-bit pattern, so sixteen F's are -1, while decimal digits past 64
// bits become a real.
TEST(NumericLiteral, ValuesAndErrors) {
  struct Case { const char* text; Value want; };
  const Case ok[] = {
      {"1_000", Value::integer(1000)},
      {"0xff", Value::integer(255)},
      {"0XFFFFFFFFFFFFFFFF", Value::integer(-1)},
      {"0x+1", Value::integer(1)},
      {"-0x10", Value::integer(-16)},
      {"1.5e3", Value::real(1500.0)},
      {"99999999999999999999", Value::real(1e20)},
      {"-5", Value::integer(-5)},
      {".5", Value::real(0.5)},
  };
  for (const Case& c : ok) {
    auto v = parse_numeric_literal(c.text);
    ASSERT_TRUE(v.ok()) << c.text;
    expect_same(*v, c.want, c.text);
  }
  // 0x8000000000000000 is the pattern of kMin, whose negation does not fit, hence an overflow at
  // run time and not a parse error. A seventeenth hex digit is too large already when parsed. "1e"
  // is refused outright here, unlike in the prefix readers above.
  struct Bad { const char* text; const char* message; };
  const Bad bad[] = {
      {"-0x8000000000000000", "Runtime error: integer overflow"},
      {"0x", "Parse error: cannot parse integer from empty string"},
      {"0xg", "Parse error: invalid digit found in string"},
      {"0x10000000000000000", "Parse error: number too large to fit in target type"},
      {"1e", "Parse error: invalid float literal"},
  };
  for (const Bad& c : bad) {
    auto v = parse_numeric_literal(c.text);
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_EQ(v.error().to_string(), c.message);
  }
}

}  // namespace
}  // namespace quorl::core
