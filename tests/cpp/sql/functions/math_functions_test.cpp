/*
 * Calls the math functions directly and compares results with their type, mostly as text. Across
 * the tables a result that is not a number becomes NULL, while an infinity is kept. The base of
 * log and the digits of round are passed by pointer: a null pointer means the argument was not
 * given, which differs from a pointer to an SQL NULL. Logarithms without an exact result are
 * compared as doubles, within a tolerance.
 */
#include "sql/core/functions/math_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;

TEST(MathFunctions, Unary) {
  struct U { MathFunc f; Value x; const char* want; };
  // Ceil and floor keep an integer an integer. A text must be a number as a whole: " 2.5" with its
  // leading space and "0x10" give NULL, though "inf" is accepted.
  const U cases[] = {
      {MathFunc::Ceil, I(5), "I:5"}, {MathFunc::Ceil, F(5.2), "F:6.0"}, {MathFunc::Ceiling, F(-5.2), "F:-5.0"},
      {MathFunc::Trunc, F(-2.7), "F:-2.0"}, {MathFunc::Floor, T("2.5"), "F:2.0"}, {MathFunc::Floor, T(" 2.5"), "NULL"},
      {MathFunc::Floor, I(-3), "I:-3"}, {MathFunc::Sqrt, T("nan"), "NULL"}, {MathFunc::Exp, T("inf"), "F:inf"},
      {MathFunc::Ln, I(0), "F:-inf"}, {MathFunc::Sqrt, I(-1), "NULL"}, {MathFunc::Acos, I(2), "NULL"},
      {MathFunc::Exp, I(1000), "F:inf"}, {MathFunc::Degrees, F(3.141592653589793), "F:180.0"},
      {MathFunc::Radians, I(180), "F:3.141592653589793"}, {MathFunc::Sin, N(), "NULL"},
      {MathFunc::Cos, B({1}), "NULL"}, {MathFunc::Log10, I(1000), "F:3.0"}, {MathFunc::Log2, T("8"), "F:3.0"},
      {MathFunc::Tanh, T("0x10"), "NULL"}, {MathFunc::Atanh, T("1e0"), "F:inf"},
  };
  for (const U& c : cases) EXPECT_EQ(show(exec_math_unary(c.f, c.x)), c.want) << c.f.sql_name() << " " << c.x.debug();
}

TEST(MathFunctions, BinaryLogPi) {
  EXPECT_EQ(show(exec_math_binary(MathFunc::Pow, I(2), I(10))), "F:1024.0");
  EXPECT_EQ(show(exec_math_binary(MathFunc::Power, I(0), I(-1))), "F:inf");
  // A negative base with a fractional exponent has no real result, hence NULL, while 0 to the
  // power -1 above is an infinity.
  EXPECT_EQ(show(exec_math_binary(MathFunc::Pow, I(-8), F(1.0 / 3))), "NULL");
  EXPECT_EQ(show(exec_math_binary(MathFunc::Atan2, I(1), I(0))), "F:1.5707963267948966");
  EXPECT_EQ(show(exec_math_binary(MathFunc::Mod, I(5), I(0))), "NULL");
  // The remainder takes the sign of the dividend, -7 = -2 * 3 - 1, and is a real even for two
  // integers.
  EXPECT_EQ(show(exec_math_binary(MathFunc::Mod, I(-7), I(3))), "F:-1.0");
  EXPECT_EQ(show(exec_math_binary(MathFunc::Mod, I(7), N())), "NULL");

  // The bases are named values because log takes the address of its base.
  const Value two = I(2), one = I(1), zero = I(0), null = N();
  EXPECT_EQ(show(exec_math_log(I(1000), nullptr)), "F:3.0");
  EXPECT_EQ(show(exec_math_log(I(100), nullptr)), "F:2.0");
  const Value ten = I(10), inf = F(INFINITY);
  EXPECT_EQ(show(exec_math_log(I(1000), &ten)), "F:3.0");
  EXPECT_EQ(show(exec_math_log(T("nan"), nullptr)), "NULL");
  EXPECT_EQ(show(exec_math_log(T("nan"), &two)), "NULL");
  EXPECT_EQ(show(exec_math_log(inf, &inf)), "NULL");
  EXPECT_EQ(show(exec_math_log(inf, nullptr)), "F:inf");
  EXPECT_EQ(show(exec_math_log(I(8), &two)), "F:3.0");
  // The logarithm of 1 is 0, so base 1 would divide by zero; the result is NULL, not an infinity.
  EXPECT_EQ(show(exec_math_log(I(8), &one)), "NULL");
  EXPECT_EQ(show(exec_math_log(I(8), &zero)), "NULL");
  EXPECT_EQ(show(exec_math_log(I(8), &null)), "NULL");
  // Zero gives NULL here, whereas ln of zero gives minus infinity.
  EXPECT_EQ(show(exec_math_log(I(0), nullptr)), "NULL");
  EXPECT_EQ(show(exec_math_log(I(-1), nullptr)), "NULL");
  EXPECT_EQ(show(exec_math_pi()), "F:3.141592653589793");
}

// One-argument log is the base-10 logarithm: exact at every power of ten a double holds exactly
// (10^0 .. 10^22), and within one step of a double of the true value elsewhere (the values below are the
// logarithms' leading decimals, not the library's).
TEST(MathFunctions, LogIsTheBaseTenLogarithm) {
  // Repeated multiplication adds no rounding: 10^22 is 2^22 * 5^22, and 5^22 still fits the 53
  // bits of a double.
  double power = 1;
  for (int k = 0; k <= 22; ++k, power *= 10) {
    EXPECT_EQ(show(exec_math_log(F(power), nullptr)), show(F(k))) << "10^" << k;
    // 10^18 is the last power of ten a 64-bit integer holds; converting 10^19 would be undefined.
    if (k <= 18) {
      EXPECT_EQ(show(exec_math_log(I(static_cast<std::int64_t>(power)), nullptr)), show(F(k))) << "10^" << k;
    }
  }
  struct L { double x; double log10; };
  const L cases[] = {
      {2, 0.30102999566398119521}, {3, 0.47712125471966243730}, {7, 0.84509804001425683071},
      {5, 0.69897000433601880479}, {0.5, -0.30102999566398119521}, {20, 1.30102999566398119521},
      {3000, 3.47712125471966243730}, {7e-5, -4.15490195998574316929}, {1e300 * 2, 300.30102999566398119521},
  };
  for (const L& c : cases) {
    const Value got = exec_math_log(F(c.x), nullptr);
    ASSERT_TRUE(got.is_float()) << c.x;
    const double want = c.log10;
    // Stepping towards 2 * want moves away from zero for either sign, so the tolerance is the gap
    // to the next double of larger magnitude.
    EXPECT_LE(std::fabs(got.as_float() - want), std::fabs(std::nextafter(want, 2 * want) - want)) << c.x;
  }
}

TEST(MathFunctions, Round) {
  struct R { Value x; std::optional<Value> p; const char* want; };
  // Halves round away from zero, and negative digits count as 0. Digits are cut to an integer: 1.9
  // acts as 1, so 1.25 gives 1.3. 1.005 to two digits gives 1.0 because the nearest double lies
  // just below 1.005.
  const R cases[] = {
      {F(0.5), {}, "F:1.0"}, {F(2.5), {}, "F:3.0"}, {F(-2.5), {}, "F:-3.0"}, {F(1.2345), I(2), "F:1.23"},
      {F(1.5), I(-1), "F:2.0"}, {T("2.5abc"), {}, "F:3.0"}, {F(1.005), I(2), "F:1.0"}, {T("abc"), {}, "F:0.0"},
      {B({1}), {}, "F:0.0"}, {F(1.5), N(), "NULL"}, {F(1.5), B({}), "NULL"}, {I(7), {}, "F:7.0"},
      {F(1.25), F(1.9), "F:1.3"}, {F(1.25), F(0.5), "F:1.0"}, {F(1.25), T("1x"), "F:1.3"}, {F(1.25), T("x"), "F:1.0"},
      // More digits than a double holds leave the value as it is; never a NaN, which no SQL value may be
      // (0 times the overflowing scale would be one).
      {F(1.5), I(400), "F:1.5"}, {F(1.5), I(INT64_MAX), "F:1.5"}, {I(0), I(2147483647), "F:0.0"},
      {I(0), F(1e308), "F:0.0"}, {F(-0.25), I(400), "F:-0.25"},
      // A missing value has no rounding: NULL, not 0.0.
      {N(), {}, "NULL"}, {N(), I(2), "NULL"},
  };
  for (const R& c : cases) {
    // An empty optional becomes a null pointer, so "no digits given" stays apart from digits that
    // are NULL.
    EXPECT_EQ(show(exec_round(c.x, c.p ? &*c.p : nullptr)), c.want) << c.x.debug();
  }
}

TEST(MathFunctions, Sign) {
  struct S { Value x; const char* want; };
  // The result is an integer or NULL. Unlike round, sign does not read a numeric prefix or skip a
  // leading space. "nan" gives 0, and a blob is read as text, so the bytes of "-2" give -1.
  const S cases[] = {
      {I(-3), "I:-1"}, {T("1e3"), "I:1"}, {T("abc"), "NULL"}, {F(0.0), "I:0"}, {T("nan"), "I:0"},
      {T("-0"), "I:0"}, {T("+5"), "I:1"}, {T(" 5"), "NULL"}, {B({'-', '2'}), "I:-1"}, {B({0xFF}), "NULL"},
      {N(), "NULL"}, {F(-1e-300), "I:-1"}, {T("99999999999999999999"), "I:1"},
  };
  for (const S& c : cases) EXPECT_EQ(show(exec_sign(c.x)), c.want) << c.x.debug();
}

}  // namespace
}  // namespace quorl::core
