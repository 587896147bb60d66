/*
 * Checks how a caller's coordinates are turned into what the operations take, and back again.
 * Small builders describe sides with unusual units or axis directions, and a table runs each side
 * through one SideCall in both directions. The way in takes three calls on the same values, while
 * the way out is a single call that must restore the input. A last test applies the exchange to
 * array pointers instead of numbers.
 */
#include "transformer/point_side.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace meridra::transformer {
namespace {

const double kPi = std::acos(-1.0);

// A side whose angles are grads, north first, as EPSG:4807: 400 grads make the full turn.
PointSide grads_north_first() {
  PointSide side{true, true};
  // The three factors describe one unit and must agree: 50 grads times pi / 200 is pi / 4, and 50
  // times 0.9 is 45 degrees.
  side.to_radians = kPi / 200;
  side.from_radians = 200 / kPi;
  side.to_degrees = 0.9;
  return side;
}

// A side whose latitude counts south and longitude west, latitude first, in degrees.
PointSide south_west_north_first() {
  PointSide side{true, true};
  // The signs hold for calls in radians too: (-0.5, -0.25) becomes 0.25 east, 0.5 north.
  side.sense[0] = -1;
  side.sense[1] = -1;
  return side;
}

// Geocentric X, Y, Z in kilometres.
PointSide geocentric_kilometres() {
  PointSide side;
  // The sense carries a scale as well as a sign, so 4045.5 becomes 4045500.
  side.sense[0] = side.sense[1] = side.sense[2] = 1000;
  return side;
}

TEST(SideCall, ExchangesAndScalesOnTheWayInAndBackOnTheWayOut) {
  const PointSide degrees_north_first{true, true};
  // The first flag marks a side with angles: without it the radians argument changes nothing, as
  // the always east first case in metres shows.
  const PointSide northing_first{false, true};
  struct Case {
    const char* what;
    PointSide side;
    bool always_xy, radians;
    double x, y, z;           // as the caller gives them
    double op_x, op_y, op_z;  // what the operations take: east first, angles in radians, metres
    double to_degrees;        // the caller's values to degrees
  } cases[] = {
      {"degrees, north first", degrees_north_first, false, false, 48, 9, 1, 9 * kPi / 180, 48 * kPi / 180, 1, 1},
      {"degrees, always east first", degrees_north_first, true, false, 9, 48, 1, 9 * kPi / 180, 48 * kPi / 180, 1,
       1},
      {"radians, north first", degrees_north_first, false, true, 0.5, 0.25, 1, 0.25, 0.5, 1, 180 / kPi},
      {"grads, north first", grads_north_first(), false, false, 50, 100, 1, kPi / 2, kPi / 4, 1, 0.9},
      {"grads called in radians", grads_north_first(), false, true, 0.5, 0.25, 1, 0.25, 0.5, 1, 180 / kPi},
      {"metres, northing first", northing_first, false, false, 5316300, 500000, 1, 500000, 5316300, 1, 1},
      {"metres, always east first", northing_first, true, true, 500000, 5316300, 1, 500000, 5316300, 1, 1},
      {"south and west, north first", south_west_north_first(), false, false, -48, -9, 1, 9 * kPi / 180,
       48 * kPi / 180, 1, 1},
      {"south and west in radians", south_west_north_first(), false, true, -0.5, -0.25, 1, 0.25, 0.5, 1,
       180 / kPi},
      {"geocentric kilometres", geocentric_kilometres(), false, false, 4045.5, 713.25, 4862.75, 4045500, 713250,
       4862750, 1},
  };
  for (const Case& c : cases) {
    const SideCall call(c.side, c.always_xy, c.radians);
    // The calls change their arguments in place, so copies keep the case's values for the
    // comparison after the return.
    double x = c.x, y = c.y, z = c.z;
    call.exchange(x, y);
    call.to_sense(x, y, z);
    call.to_operation(x, y);
    EXPECT_DOUBLE_EQ(x, c.op_x) << c.what;
    EXPECT_DOUBLE_EQ(y, c.op_y) << c.what;
    EXPECT_DOUBLE_EQ(z, c.op_z) << c.what;
    EXPECT_DOUBLE_EQ(call.to_degrees(), c.to_degrees) << c.what;
    call.from_operation(x, y, z);
    EXPECT_DOUBLE_EQ(x, c.x) << c.what;
    EXPECT_DOUBLE_EQ(y, c.y) << c.what;
    EXPECT_DOUBLE_EQ(z, c.z) << c.what;
  }
}

TEST(SideCall, ExchangesWholeArraysForABlock) {
  double xs[] = {48, 49};
  double ys[] = {9, 10};
  double* bx = xs;
  double* by = ys;
  // Only the pointers trade places, and no array element moves.
  SideCall(PointSide{true, true}, false, false).exchange(bx, by);
  EXPECT_EQ(bx, ys);
  EXPECT_EQ(by, xs);
  // With east always first there is nothing to exchange, so the pointers stay as the previous call
  // left them.
  SideCall(PointSide{true, true}, true, false).exchange(bx, by);
  EXPECT_EQ(bx, ys);
}

}  // namespace
}  // namespace meridra::transformer
