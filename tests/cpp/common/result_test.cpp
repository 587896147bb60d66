/*
 * Checks that a Result holds either a value or an error, that MERIDRA_TRY hands an error on to the
 * caller, and that saturating_cast brings any double into an integer type's range.
 */
#include "common/result.hpp"

#include <string>

#include <gtest/gtest.h>

#include "common/invariant.hpp"
#include "common/saturating_cast.hpp"

namespace meridra::common {
namespace {

Result<int, std::string> half(int v) {
  if (v % 2 != 0) return Err{std::string("odd")};
  return v / 2;
}

Result<int, std::string> quarter(int v) {
  MERIDRA_TRY(int h, half(v));
  // For 6 the first step gives 3 and this one fails, so its "odd" becomes quarter's own error.
  MERIDRA_TRY(int q, half(h));
  return q;
}

TEST(Result, PropagatesFirstError) {
  EXPECT_EQ(*quarter(8), 2);
  auto r = quarter(6);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "odd");
}

// With equal types only the Err wrapper tells an error from a value.
TEST(Result, SameValueAndErrorTypeStayDistinct) {
  Result<std::string, std::string> ok = std::string("v");
  Result<std::string, std::string> bad = Err{std::string("e")};
  EXPECT_TRUE(ok.ok());
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "e");
}

TEST(Result, WrongAccessIsACatchableInvariantError) {
  Result<int, std::string> bad = Err{std::string("e")};
  EXPECT_THROW((void)bad.value(), InvariantError);
  Result<int, std::string> ok = 1;
  EXPECT_THROW((void)ok.error(), InvariantError);
}

TEST(SaturatingCast, ClampsAndMapsNanToZero) {
  EXPECT_EQ(saturating_cast<int>(NAN), 0);
  EXPECT_EQ(saturating_cast<int>(1e20), 2147483647);
  EXPECT_EQ(saturating_cast<int>(-1e20), -2147483647 - 1);
  EXPECT_EQ(saturating_cast<long long>(9.3e18), 9223372036854775807LL);
  EXPECT_EQ(saturating_cast<long long>(-9.3e18), -9223372036854775807LL - 1);
  // This literal rounds to 2^63, one past the largest long long, so it must clamp.
  EXPECT_EQ(saturating_cast<long long>(9223372036854775807.0), 9223372036854775807LL);
  EXPECT_EQ(saturating_cast<unsigned>(-5.0), 0u);
  EXPECT_EQ(saturating_cast<int>(-2.7), -2);
  EXPECT_EQ(saturating_cast<int>(INFINITY), 2147483647);
}

}  // namespace
}  // namespace meridra::common
