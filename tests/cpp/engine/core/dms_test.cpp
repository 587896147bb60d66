#include "engine/core/dms.hpp"

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/core/angles.hpp"
#include "engine/core/checked_params.hpp"

namespace meridra::engine {
namespace {

TEST(ParseLeadingNumber, LongestNumericPrefix) {
  struct Case {
    const char* text;
    std::optional<double> value;
    std::size_t length;
  };
  const Case cases[] = {
      {"12abc", 12, 2}, {"5.", 5, 2}, {".5", 0.5, 2}, {"-3e2x", -300, 4}, {"2.5e", 2.5, 3}, {"2e+", 2, 1},
      {"+1E-1", 0.1, 5}, {"", std::nullopt, 0}, {"-", std::nullopt, 0}, {".", std::nullopt, 0},
      {"-.x", std::nullopt, 0}, {" 1", std::nullopt, 0}, {"x12", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    auto r = parse_leading_number(c.text);
    ASSERT_EQ(r.has_value(), c.value.has_value()) << c.text;
    if (r) {
      EXPECT_DOUBLE_EQ(r->value, *c.value) << c.text;
      EXPECT_EQ(r->length, c.length) << c.text;
    }
  }
}

TEST(DmsToRad, AcceptedForms) {
  struct Case {
    const char* text;
    double degrees;
  };
  const Case cases[] = {
      {"12.5", 12.5},        {"12d30'", 12.5},   {"12d30'36\"N", 12.51}, {"-12d30", -12.5},
      {"12\xc2\xb0" "30'W", -12.5}, {"-10W", -10},  {"-10E", 10},           {"12abc", 12},
      {"  7", 7},            {"10S", -10},       {"5d30\"", 5 + 30.0 / 3600},
  };
  for (const Case& c : cases) {
    auto r = dms_to_rad(c.text);
    ASSERT_TRUE(r.ok()) << c.text;
    EXPECT_NEAR(*r, c.degrees * kDegToRad, 1e-15) << c.text;
  }
  EXPECT_DOUBLE_EQ(*dms_to_rad("0.2r"), 0.2);
  EXPECT_DOUBLE_EQ(*dms_to_rad("1r2"), 1.0);
  // A long token counts whole, as every reader of numbers takes it: only its first 63 bytes counted.
  const std::string long_text = "1" + std::string(69, '0');
  EXPECT_EQ(*dms_to_rad(long_text), 1e69 * kDegToRad);
  const std::string long_decimal = "33." + std::string(70, '0') + "1";
  EXPECT_EQ(*dms_to_rad_whole(long_decimal), 33 * kDegToRad);
  EXPECT_EQ(*dms_to_rad("12d30'" + std::string(70, '0') + "36\"N"), *dms_to_rad("12d30'36\"N"));
}

TEST(DmsToRad, RejectedFormsAreKind3) {
  for (const char* text : {"", "abc", "10'5d", "10d5d", "1d2r", "+", "d", "1\xb0"}) {
    auto r = dms_to_rad(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().kind(), OpErrorKind::IllegalArgValue) << text;
  }
}

// A plain decimal, the usual value, is its number of degrees: the same double as the number read by the
// C library times the degree, with the sign of the text, for every form around it (a point first or last,
// signs, blanks around, a text cut at 63 bytes, a letter after it) and against the parts of a
// degrees-minutes-seconds text it starts like.
TEST(DmsToRad, PlainDecimalsAreTheirNumberOfDegrees) {
  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<int> digits(1, 22);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int n = 0; n < 20000; ++n) {
    std::string number;
    const int whole = digits(random) % 8;
    for (int k = 0; k < whole; ++k) number += static_cast<char>('0' + digit(random));
    if (n % 3 != 0 || whole == 0) {
      number += '.';
      for (int k = digits(random); k > 0; --k) number += static_cast<char>('0' + digit(random));
    }
    for (const std::string& sign : {"", "-", "+"}) {
      const std::string text = sign + number;
      const double expected = std::strtod(text.c_str(), nullptr) * kDegToRad;
      const OpResult<double> read = dms_to_rad(" " + text + "\t");
      ASSERT_TRUE(read.ok()) << text;
      EXPECT_EQ(std::signbit(*read), std::signbit(expected)) << text;
      EXPECT_EQ(*read, expected) << text;
      // A letter of a hemisphere after it, or a unit, leaves the plain reading for the loop over parts.
      if (sign != "-") {
        const OpResult<double> west = dms_to_rad(text + "W");
        ASSERT_TRUE(west.ok()) << text;
        EXPECT_EQ(*west, -*read) << text;
      }
      const OpResult<double> minutes = dms_to_rad(text + "'");
      ASSERT_TRUE(minutes.ok()) << text;
      EXPECT_EQ(*minutes, std::strtod(text.c_str(), nullptr) * kArcMinToRad) << text;
    }
  }
  // Past 63 bytes the angle is what its first 63 say, as for every other form.
  const std::string longer = "1." + std::string(70, '5');
  EXPECT_EQ(*dms_to_rad(longer), std::strtod(longer.substr(0, 63).c_str(), nullptr) * kDegToRad);
  for (const char* refused : {"", "-", "+", ".", "-.", "+-1", "--1"}) {
    EXPECT_FALSE(dms_to_rad(refused).ok()) << refused;
  }
  EXPECT_EQ(*dms_to_rad("1.2.3"), 1.2 * kDegToRad);
  EXPECT_TRUE(std::signbit(*dms_to_rad("-0")));
  EXPECT_FALSE(std::signbit(*dms_to_rad("0.")));
}

TEST(DmsToRadWhole, TheWholeTextIsTheAngle) {
  // The forms dms_to_rad takes, blanks around them aside; and what it takes only by leaving the rest.
  const std::pair<const char*, double> whole[] = {
      {"12.5", 12.5}, {" 12d30' ", 12.5}, {"12d30'36\"N", 12.51}, {"12d30'36N", 12.51}, {"-12d30", -12.5},
      {"12\xc2\xb0" "30'W", -12.5}, {"10S", -10}, {"1e1", 10}, {"46.95e", 46.95},
  };
  for (const auto& [text, degrees] : whole) {
    auto r = dms_to_rad_whole(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_NEAR(*r, degrees * kDegToRad, 1e-15) << text;
  }
  EXPECT_DOUBLE_EQ(*dms_to_rad_whole("0.2r"), 0.2);
  for (const char* text : {"12abc", "46.95x", "46.9524055/555556", "1r2", "12d30'36\"Nx", "10 W", "12.5.5", ""}) {
    ASSERT_FALSE(dms_to_rad_whole(text).ok()) << text;
    if (*text != '\0') EXPECT_TRUE(dms_to_rad(text).ok()) << text;
  }
}

TEST(CheckedParams, TextAfterANumberWhereTheReaderRefusesIt) {
  const ParamList list(
      {{"a", "46.95x"}, {"b", "46d30'N"}, {"c", "5abc"}, {"d", "5"}, {"e", "abc"}, {"f", std::nullopt}});
  // Taken as operations take it: the leading number.
  const CheckedParams lenient(list);
  EXPECT_NEAR(*lenient.get_angle("a"), 46.95 * kDegToRad, 1e-15);
  EXPECT_EQ(*lenient.get_f64("c"), 5);
  EXPECT_TRUE(lenient.status().ok());
  // Refused, the first such value named; the whole forms read alike.
  const CheckedParams strict(list, NonFiniteTexts::Refused, TrailingText::Refused);
  EXPECT_NEAR(*strict.get_angle("b"), 46.5 * kDegToRad, 1e-15);
  EXPECT_EQ(*strict.get_f64("d"), 5);
  EXPECT_FALSE(strict.get_f64("f").has_value());
  EXPECT_TRUE(strict.status().ok());
  EXPECT_FALSE(strict.get_angle("a").has_value());
  EXPECT_FALSE(strict.get_f64("c").has_value());
  EXPECT_FALSE(strict.get_i64("c").has_value());
  EXPECT_EQ(strict.failed_key(), std::optional<std::string>("a"));
  const CheckedParams no_number(list, NonFiniteTexts::Refused, TrailingText::Refused);
  EXPECT_FALSE(no_number.get_f64("e").has_value());
  EXPECT_EQ(no_number.failed_key(), std::optional<std::string>("e"));
}

TEST(DmsPacked, ReadsMinutesAndSecondsFromTheRoundedText) {
  EXPECT_NEAR(dms_packed_to_degrees(10.3), 10.5, 1e-12);
  EXPECT_NEAR(dms_packed_to_degrees(-10.3), -10.5, 1e-12);
  EXPECT_NEAR(dms_packed_to_degrees(10.305), 10 + 30.0 / 60 + 50.0 / 3600, 1e-12);
  // Just below an integer the text reads the integer: the degrees come from the same text.
  EXPECT_NEAR(dms_packed_to_degrees(9.9999999999996), 10.0, 1e-12);
  EXPECT_NEAR(dms_packed_to_degrees(-9.9999999999996), -10.0, 1e-12);
  EXPECT_TRUE(std::isnan(dms_packed_to_degrees(NAN)));
}

}  // namespace
}  // namespace meridra::engine
