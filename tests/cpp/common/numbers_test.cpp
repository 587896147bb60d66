/*
 * Checks how text is read into doubles and 64-bit integers and how doubles are written back,
 * against tables of expected results and against the C and C++ standard libraries. Reading is all
 * or nothing: text with a character left over gives no value. For writing, sweep_values supplies
 * the inputs, shortest_reference the expected text, and the sweep test compares both
 * format_shortest and append_shortest with it. Random inputs start from fixed seeds, so a failing
 * value comes up again on the next run.
 */
#include "common/numbers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>
#include <string>
#include <utility>
#include <limits>
#include <charconv>

#include <gtest/gtest.h>

namespace meridra::common {
namespace {

// Magnitudes outside the range of a double are accepted, not refused: 1e400 reads as infinity and
// 1e-400 as zero. The long row is 1e-22 times 1e-390, so it also ends at zero.
TEST(ParseDouble, AcceptsDecimalFormsSignsAndSpecials) {
  struct Case { const char* text; double value; };
  const Case cases[] = {
      {"1", 1.0}, {"+2.5", 2.5}, {"-0.125", -0.125}, {"1e3", 1000.0}, {"1E-2", 0.01}, {".5", 0.5},
      {"5.", 5.0}, {"inf", INFINITY}, {"-Infinity", -INFINITY}, {"+INF", INFINITY},
      {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0.0}, {"0.0000000000000000000001e-390", 0.0},
  };
  for (const Case& c : cases) {
    auto v = parse_double(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  // NaN is unequal to itself, so it cannot be a row of the table above.
  auto nan = parse_double("NaN");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
  // -0.0 == 0.0 holds, so only signbit shows that an underflowing negative keeps its sign.
  EXPECT_TRUE(std::signbit(*parse_double("-1e-400")));
}

// Whole numbers of every length around the largest exact one, with zeros before them and either sign: each
// reads as the C library's strtod reads it, zero keeping its sign.
TEST(ParseDouble, WholeNumbersOfEveryLengthReadAsStrtodReadsThem) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::size_t digits = 1; digits <= 20; ++digits) {
    for (int i = 0; i < 200; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      std::string text;
      // Each digit comes from the state shifted one bit further; the remainder by 60 keeps the
      // shift below 64, past which it is undefined.
      for (std::size_t d = 0; d < digits; ++d) text.push_back(static_cast<char>('0' + (state >> (d % 60)) % 10));
      // The first two rounds are fixed: all nines, the largest number of the length (twenty of
      // them exceed 64 bits), and all zeros, which with "-" must give -0.0.
      if (i == 0) text = std::string(digits, '9');
      if (i == 1) text = std::string(digits, '0');
      for (const std::string& signed_text : {text, "+" + text, "-" + text}) {
        const std::optional<double> v = parse_double(signed_text);
        ASSERT_TRUE(v.has_value()) << signed_text;
        const double truth = std::strtod(signed_text.c_str(), nullptr);
        EXPECT_EQ(*v, truth) << signed_text;
        EXPECT_EQ(std::signbit(*v), std::signbit(truth)) << signed_text;
      }
    }
  }
  // The last text is the Arabic-Indic digit three in UTF-8: only ASCII digits count.
  for (const char* t : {"12 ", "1-2", "1+", "0x1", "-+1", "+-0", "\xD9\xA3"}) {
    EXPECT_FALSE(parse_double(t).has_value()) << t;
  }
}

// strtod would take several of these, skipping the space of " 1", stopping early in "1x" or
// reading "0x10" as hexadecimal, so it cannot serve as the reference here.
TEST(ParseDouble, RefusesPartialOrMalformedText) {
  for (const char* t : {"", "+", "-", "1x", " 1", "1 ", "++1", "+-1", "0x10", "1e", "infinit", "nanx", "1,5"}) {
    EXPECT_FALSE(parse_double(t).has_value()) << t;
  }
}

// A plain decimal is told by its shape alone, and every one reads as parse_double reads it: the same
// number as the C library gives.
TEST(PlainDecimal, ShapeAndWholeDigits) {
  // The count covers digits before the point, without the sign: "+24.83" gives 2. ".5" gives 0,
  // which is a plain decimal still and differs from no value.
  const std::pair<const char*, std::optional<std::size_t>> cases[] = {
      {"5", 1},        {"-5.", 1},      {".5", 0},     {"+24.83", 2}, {"0", 1},       {"123456789012345.5", 15},
      {"", std::nullopt},    {"+", std::nullopt},    {"-.", std::nullopt},  {".", std::nullopt},
      {"1.2.3", std::nullopt}, {"1e5", std::nullopt}, {" 1", std::nullopt},  {"1 ", std::nullopt},
      {"+-1", std::nullopt},  {"inf", std::nullopt},  {"0x1", std::nullopt}, {"1_0", std::nullopt},
  };
  for (const auto& [text, whole] : cases) {
    EXPECT_EQ(plain_decimal_whole_digits(text), whole) << text;
    if (whole.has_value()) EXPECT_EQ(parse_double(text), std::strtod(text, nullptr)) << text;
  }
}

// Overflow gives no value here, unlike parse_double, which goes to infinity. The minimum must read
// although its magnitude, 2^63, is one more than the largest int64.
TEST(ParseInt64, FullConsumptionAndRange) {
  EXPECT_EQ(parse_int64("+42"), 42);
  EXPECT_EQ(parse_int64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(parse_int64("9223372036854775808").has_value());
  EXPECT_FALSE(parse_int64("12a").has_value());
  EXPECT_FALSE(parse_int64("+-1").has_value());
  EXPECT_FALSE(parse_int64("").has_value());
}

TEST(FormatShortest, FixedNotationNeverExponent) {
  struct Case { double v; const char* text; };
  const Case cases[] = {
      {1.0, "1"}, {250.0, "250"}, {0.1, "0.1"}, {-0.0, "-0"}, {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "NaN"}, {123456.789, "123456.789"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_shortest(c.v), c.text);
  // The point form adds ".0" only where the text has no fraction.
  EXPECT_EQ(format_shortest_point(1.0), "1.0");
  EXPECT_EQ(format_shortest_point(0.5), "0.5");
}

// The rows pin both switches of notation: 1e20 is fixed and 1e21 has an exponent; 0.000001 is
// fixed and 1.5e-7 has one. 2^63 shows the padding: its shortest digits are 9223372036854776, then
// zeros fill the places.
TEST(FormatShortest, FewestDigitsFixedInTheMiddleExponentOutside) {
  struct Case { double v; const char* text; };
  const Case cases[] = {
      {1.0, "1"}, {-250.0, "-250"}, {0.1, "0.1"}, {0.0, "0"}, {-0.0, "-0"}, {0.1 + 0.2, "0.30000000000000004"},
      {9223372036854775808.0, "9223372036854776000"}, {1e20, "100000000000000000000"}, {1e21, "1e+21"},
      {0.000001, "0.000001"}, {1.5e-7, "1.5e-07"}, {5e-324, "5e-324"}, {-1e308, "-1e+308"},
      {123.456, "123.456"}, {0.00012, "0.00012"}, {INFINITY, "inf"}, {NAN, "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_shortest_digits(c.v), c.text);
}

TEST(FormatShortest, RoundTripsThroughParse) {
  const double values[] = {0.1 + 0.2, 1.0 / 3.0, 6378137.0, 298.257223563, 5e-324, 1.7976931348623157e308,
                           -2.2250738585072014e-308};
  // Equality is exact, with no tolerance: the digits written must lead back to the same double,
  // down to the smallest subnormal, 5e-324.
  for (double v : values) {
    EXPECT_EQ(*parse_double(format_shortest(v)), v);
    EXPECT_EQ(*parse_double(format_shortest_digits(v)), v);
  }
}

// The rule format_shortest keeps, written plainly: NaN and the infinities by name, every other double as
// std::to_chars writes it in fixed notation without a precision.
std::string shortest_reference(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The result's error code is not read, so the buffer must hold the longest text: the largest
  // double has 309 digits and the smallest 324 decimal places, plus sign and point.
  char buf[400];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
}

// Doubles of every kind the writer tells apart: random bit patterns and random values of every binary
// exponent, whole numbers and halves up to and past 2^53, decimals of 1 to 17 digits with up to 22 places
// and their neighbours, the neighbours of every power of ten, and the special values.
std::vector<double> sweep_values() {
  std::mt19937_64 random(20260518);
  std::vector<double> values;
  auto add = [&](double v) {
    values.push_back(v);
    values.push_back(-v);
  };
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = random();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // No negated twin is needed: the sign bit is random already, and some patterns are NaNs or
    // subnormals.
    values.push_back(v);
  }
  for (int e = -1074; e <= 1023; ++e) {
    // The shift leaves 53 random bits, which 2^-53 scales below 1, so the significand lies between
    // 1 and 2. Under exponent -1022 ldexp rounds it to the fewer bits of a subnormal.
    for (int i = 0; i < 20; ++i) add(std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53, e));
  }
  for (int e = -40; e <= 60; ++e) {
    for (int i = 0; i < 500; ++i) add(std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53, e));
  }
  for (int n = 0; n <= 20000; ++n) {
    add(n);
    add(n + 0.5);
    add(n * 0.25);
  }
  // The spacing of doubles is 0.25 from 2^50, 1 from 2^52 and 2 from 2^53, so adding 0.5 is exact
  // at the first base and rounds at the later ones.
  for (double base : {0x1p50, 0x1p52, 0x1p53, 0x1p63}) {
    double up = base;
    double down = base;
    for (int i = 0; i < 200; ++i) {
      add(up);
      add(down);
      add(up + 0.5);
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, 0.0);
    }
  }
  for (int places = 0; places <= 22; ++places) {
    const double scale = std::pow(10.0, places);
    for (int digits = 1; digits <= 17; ++digits) {
      const std::uint64_t limit = static_cast<std::uint64_t>(std::pow(10.0, digits));
      for (int i = 0; i < 60; ++i) {
        const double v = static_cast<double>(random() % limit) / scale;
        add(v);
        // One step from a short decimal the shortest text usually grows to 16 or 17 digits, so a
        // writer that settles for the short one is caught.
        add(std::nextafter(v, 0.0));
        add(std::nextafter(v, INFINITY));
      }
    }
  }
  // The number of digits before the point, or of zeros after it, changes at a power of ten, so
  // both sides are walked.
  for (int p = -30; p <= 25; ++p) {
    const double power = std::pow(10.0, p);
    double up = power;
    double down = power;
    for (int i = 0; i < 50; ++i) {
      add(up);
      add(down);
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, 0.0);
    }
  }
  for (double v : {0.0, 46.5, 0.9996, 500000.0, 6378137.0, 298.257223563, 1e-9, 1e21, 0.1 + 0.2,
                   std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    add(v);
  }
  return values;
}

TEST(FormatShortest, SweepMatchesToCharsFixedForEveryKindOfDouble) {
  int mismatches = 0;
  for (double v : sweep_values()) {
    const std::string expected = shortest_reference(v);
    // The prefix shows that appending keeps what the string already held.
    std::string appended = "x=";
    append_shortest(appended, v);
    const std::string written = format_shortest(v);
    if (written == expected && appended == "x=" + expected) continue;
    ++mismatches;
    // Only the first 20 mismatches are printed; the count after the loop still reports them all.
    if (mismatches <= 20) {
      ADD_FAILURE() << "bits of the double " << std::hexfloat << v << ": wrote " << written << " / "
                    << appended << ", expected " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace meridra::common

namespace meridra::common {
namespace {

TEST(FormatFixedAndScientific, CorrectlyRoundedDigitCounts) {
  EXPECT_EQ(format_fixed(5.000000000000001, 1), "5.0");
  EXPECT_EQ(format_fixed(-12.0, 1), "-12.0");
  EXPECT_EQ(format_fixed(0.666666666666666630, 15), "0.666666666666667");
  // 2.5 is an exact tie and goes to the even digit, 2.
  EXPECT_EQ(format_fixed(2.5, 0), "2");
  EXPECT_EQ(format_scientific(1.5e-7, 14), "1.50000000000000e-07");
  EXPECT_EQ(format_scientific(2.5e300, 2), "2.50e+300");
  EXPECT_EQ(format_scientific(123456789012345678.0, 14), "1.23456789012346e+17");
  EXPECT_EQ(format_fixed(INFINITY, 3), "inf");
}

}  // namespace
}  // namespace meridra::common
