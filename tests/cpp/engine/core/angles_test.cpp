#include "engine/core/angles.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace meridra::engine {
namespace {

// The shared angle constants are pi and its fractions to the last bits: half-pi, one degree, one
// arc-minute and one arc-second in radians, and their relations.
TEST(Angles, ConstantsArePiAndItsFractions) {
  const double pi = std::acos(-1.0);
  EXPECT_EQ(kPi, pi);
  EXPECT_EQ(kHalfPi, pi / 2);
  EXPECT_EQ(kQuarterPi, pi / 4);
  EXPECT_DOUBLE_EQ(kDegToRad, pi / 180);
  EXPECT_DOUBLE_EQ(kArcMinToRad, pi / 10800);
  EXPECT_DOUBLE_EQ(kArcSecToRad, pi / 648000);
  EXPECT_DOUBLE_EQ(kArcMinToRad * 60, kDegToRad);
  EXPECT_DOUBLE_EQ(kArcSecToRad * 3600, kDegToRad);
}

}  // namespace
}  // namespace meridra::engine
