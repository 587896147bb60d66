// Register value conversions: numeric reading of whole-number texts (correctly rounded), column
// affinities, the text form of numbers, and the row-id reading of values.
#include <cmath>

#include "sql/core/vdbe/conversions.hpp"
#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

std::string numeric(Value v) {
  const bool converted = apply_numeric_affinity(v);
  return (converted ? "+" : "-") + v.debug();
}

TEST(ConversionsTest, NumericAffinityReadsWholeNumbersExactly) {
  struct Case {
    const char* text;
    Value expected;  // the value afterwards
    bool converted;
  };
  const Case cases[] = {
      {" 42 ", I(42), true},       {"-7", I(-7), true},          {"+7", I(7), true},
      {"1e3", F(1000.0), true},     {"1.50", F(1.5), true},       {".5", F(0.5), true},
      {"5.", F(5.0), true},         {"1e400", F(INFINITY), true}, {"-0.0", F(0.0), true},
      // Correctly rounded: repeated scaling by 0.1 would give 0.30000000000000004 and the like.
      {"0.3", F(0.3), true},        {"1.1", F(1.1), true},        {"123456789.123456789", F(123456789.123456789), true},
      {"2.2250738585072014e-308", F(2.2250738585072014e-308), true},
      {"9223372036854775807", I(INT64_MAX), true}, {"-9223372036854775808", I(INT64_MIN), true},
      // Beyond 64 bits but within the mantissa: a real, never a wrong integer.
      {"9223372036854775808", F(9223372036854775808.0), true},
      {"1234567890123456789012345", T("1234567890123456789012345"), false},
      {".", T("."), false},   {"+", T("+"), false},       {"e5", T("e5"), false},    {"1e", T("1e"), false},
      {"1e+", T("1e+"), false}, {"12abc", T("12abc"), false}, {"0x10", T("0x10"), false}, {"", T(""), false},
      {"\v5", T("\v5"), false}, {"  ", T("  "), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numeric(T(c.text)), (c.converted ? "+" : "-") + c.expected.debug());
  }
  EXPECT_EQ(numeric(I(5)), "-" + I(5).debug());
}

std::string affinity(Value v, Affinity a) {
  const bool ok = apply_affinity(v, a);
  return (ok ? "+" : "-") + v.debug();
}

TEST(ConversionsTest, ColumnAffinities) {
  // Only a text that is wholly a number converts; a numeric prefix does not make a number.
  EXPECT_EQ(affinity(T("12abc"), Affinity::Integer), "-" + T("12abc").debug());
  EXPECT_EQ(affinity(T(" 12 "), Affinity::Integer), "+" + I(12).debug());
  EXPECT_EQ(affinity(T("0.3"), Affinity::Real), "+" + F(0.3).debug());
  EXPECT_EQ(affinity(F(3.0), Affinity::Numeric), "+" + I(3).debug());
  EXPECT_EQ(affinity(F(3.5), Affinity::Numeric), "-" + F(3.5).debug());
  EXPECT_EQ(affinity(T("3.0"), Affinity::Numeric), "+" + I(3).debug());
  // Under INTEGER, as under NUMERIC, a text that reads as a whole number is that integer, as the real
  // itself is; one with a fraction is the real.
  EXPECT_EQ(affinity(T("3.0"), Affinity::Integer), "+" + I(3).debug());
  EXPECT_EQ(affinity(T("1e3"), Affinity::Integer), "+" + I(1000).debug());
  EXPECT_EQ(affinity(T("5."), Affinity::Integer), "+" + I(5).debug());
  EXPECT_EQ(affinity(F(3.0), Affinity::Integer), "+" + I(3).debug());
  EXPECT_EQ(affinity(T("3.5"), Affinity::Integer), "-" + F(3.5).debug());
  EXPECT_EQ(affinity(T("3.0"), Affinity::Real), "+" + F(3.0).debug());
  EXPECT_EQ(affinity(T("0x1A"), Affinity::Numeric), "-" + T("0x1A").debug());
  EXPECT_EQ(affinity(T("abc"), Affinity::Numeric), "-" + T("abc").debug());
  EXPECT_EQ(affinity(B({1}), Affinity::Numeric), "+" + B({1}).debug());
  EXPECT_EQ(affinity(F(2251799813685248.0), Affinity::Integer), "-" + F(2251799813685248.0).debug());
  EXPECT_EQ(affinity(I(5), Affinity::Real), "+" + F(5.0).debug());
  EXPECT_EQ(affinity(T("5"), Affinity::Real), "+" + F(5.0).debug());
  EXPECT_EQ(affinity(T(" -7 "), Affinity::Real), "+" + F(-7.0).debug());
  // An integer text a double cannot hold becomes the real a read of the column gives.
  EXPECT_EQ(affinity(T("9007199254740993"), Affinity::Real), "+" + F(9007199254740992.0).debug());
  EXPECT_EQ(affinity(T("9223372036854775807"), Affinity::Real), "+" + F(9223372036854775808.0).debug());
  EXPECT_EQ(affinity(T("9007199254740993"), Affinity::Numeric), "+" + I(9007199254740993).debug());
  EXPECT_EQ(affinity(F(2.0), Affinity::Text), "+" + T("2.0").debug());
  // A number compared under TEXT affinity takes the text a TEXT column stores for it.
  for (const Value& v : {F(2.0), F(1e20), F(0.1), I(-7), F(-0.0)}) {
    Value compared = v;
    EXPECT_TRUE(numeric_to_text(compared));
    Value stored = v;
    EXPECT_TRUE(apply_affinity(stored, Affinity::Text));
    EXPECT_EQ(compared.debug(), stored.debug()) << v.debug();
  }
  Value two = F(2.0);
  numeric_to_text(two);
  EXPECT_EQ(two.debug(), T("2.0").debug());
}

TEST(ConversionsTest, RowIdReading) {
  EXPECT_EQ(value_to_i64(T("42")), 42);
  EXPECT_EQ(value_to_i64(T("+42")), 42);
  EXPECT_EQ(value_to_i64(T(" 42")), 0);
  EXPECT_EQ(value_to_i64(T("4.2")), 0);
  EXPECT_EQ(value_to_i64(T("99999999999999999999")), 0);
  EXPECT_EQ(value_to_i64(F(1e300)), INT64_MAX);
  EXPECT_EQ(value_to_i64(F(NAN)), 0);
  EXPECT_EQ(value_to_i64(B({'1', '7'})), 17);
  EXPECT_EQ(value_to_i64(B({0xff, '7'})), 0);
  EXPECT_EQ(value_to_i64(N()), 0);
}

}  // namespace
}  // namespace quorl::core::vdbe::testing
