/*
 * Checks the degree-based angle helpers at the inputs where rounding and signs matter: quadrant
 * angles, the seam at 180 degrees, signed zeros, NaN and infinity. Finite results are compared
 * exactly, except for one identity at a huge angle. The helpers that return a pair give either
 * sine and cosine, or a rounded result and the part lost in rounding.
 */
#include "engine/geodesic/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace meridra::engine::geodesic {
namespace {

TEST(GeodesicAngles, SineAndCosineInDegreesAreExactAtQuadrants) {
  struct Case {
    double x, s, c;
  };
  const Case cases[] = {{90, 1, 0}, {180, 0, -1}, {-90, -1, 0}, {270, -1, 0}, {360, 0, 1}, {-720, -0.0, 1}};
  for (const Case& c : cases) {
    auto [s, co] = sincosd(c.x);
    // Zero and -0.0 compare equal, so the sign of a zero needs its own signbit check.
    EXPECT_EQ(s, c.s) << c.x;
    EXPECT_EQ(co, c.c) << c.x;
    EXPECT_FALSE(co == 0 && std::signbit(co)) << c.x;  // never -0
  }
  auto [s0, c0] = sincosd(0.0);
  auto [sm, cm] = sincosd(-0.0);
  EXPECT_FALSE(std::signbit(s0));
  EXPECT_TRUE(std::signbit(sm));
  EXPECT_EQ(c0, 1);
  EXPECT_EQ(cm, 1);
  // NaN and huge inputs: the quadrant saturates instead of overflowing, the values are NaN.
  EXPECT_TRUE(std::isnan(sincosd(std::nan("")).first));
  EXPECT_TRUE(std::isnan(sincosd(std::numeric_limits<double>::infinity()).second));
  auto [sb, cb] = sincosd(1e300);  // finite: remainder is exact, so the result is a real sine
  EXPECT_NEAR(sb * sb + cb * cb, 1, 1e-15);
}

TEST(GeodesicAngles, RemainderNormaliseAndDifference) {
  // 540 / 360 is 1.5, a tie that goes to the even multiple: 540 - 720 is -180. ang_normalize keeps
  // the sign of its input at the half turn instead, so it gives 180.
  EXPECT_EQ(ang_remainder(540, 360), -180);
  EXPECT_EQ(ang_remainder(180, 360), 180);
  EXPECT_TRUE(std::isnan(ang_remainder(std::numeric_limits<double>::infinity(), 360)));
  EXPECT_EQ(ang_normalize(540), 180);
  EXPECT_EQ(ang_normalize(-180), -180);
  EXPECT_EQ(ang_normalize(-540), -180);
  EXPECT_EQ(ang_diff(0, 180).first, 180);
  EXPECT_EQ(ang_diff(0, -180).first, -180);
  auto [d, t] = ang_diff(10, 10);
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(std::signbit(d));
  EXPECT_EQ(t, 0);
  // The error term carries what the sum lost.
  auto [d2, t2] = ang_diff(1e-20, 30);
  EXPECT_EQ(d2, 30);
  EXPECT_EQ(t2, -1e-20);
}

TEST(GeodesicAngles, RoundingLatFixAtan2dAndExactSum) {
  EXPECT_EQ(ang_round(0.1), 0.1);
  EXPECT_EQ(ang_round(1e-30), 0);
  EXPECT_TRUE(std::signbit(ang_round(-1e-30)));
  EXPECT_TRUE(std::isnan(lat_fix(90.0000001)));
  EXPECT_EQ(lat_fix(-90), -90);
  // On the negative x axis the sign of a zero y picks 180 or -180.
  EXPECT_EQ(atan2d(0, -1), 180);
  EXPECT_EQ(atan2d(-0.0, -1), -180);
  EXPECT_EQ(atan2d(1, 0), 90);
  EXPECT_EQ(atan2d(-1, 0), -90);
  EXPECT_EQ(atan2d(1, 1), 45);
  auto [s, t] = sum_exact(1, 1e-20);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(t, 1e-20);
  auto [s0, t0] = sum_exact(1, -1);
  EXPECT_EQ(s0, 0);
  EXPECT_EQ(t0, 0);
}

}  // namespace
}  // namespace meridra::engine::geodesic
