#include "transformer/point_side.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace meridra::transformer {
namespace {

const double kPi = std::acos(-1.0);

// A side whose angles are grads, north first, as EPSG:4807: 400 grads make the full turn.
PointSide grads_north_first() {
  PointSide side{true, true};
  side.to_radians = kPi / 200;
  side.from_radians = 200 / kPi;
  side.to_degrees = 0.9;
  return side;
}

TEST(SideCall, ExchangesAndScalesOnTheWayInAndBackOnTheWayOut) {
  const PointSide degrees_north_first{true, true};
  const PointSide northing_first{false, true};
  struct Case {
    const char* what;
    PointSide side;
    bool always_xy, radians;
    double x, y;        // as the caller gives them
    double op_x, op_y;  // what the operations take: east first, angles in radians
    double to_degrees;  // the caller's values to degrees
  } cases[] = {
      {"degrees, north first", degrees_north_first, false, false, 48, 9, 9 * kPi / 180, 48 * kPi / 180, 1},
      {"degrees, always east first", degrees_north_first, true, false, 9, 48, 9 * kPi / 180, 48 * kPi / 180, 1},
      {"radians, north first", degrees_north_first, false, true, 0.5, 0.25, 0.25, 0.5, 180 / kPi},
      {"grads, north first", grads_north_first(), false, false, 50, 100, kPi / 2, kPi / 4, 0.9},
      {"grads called in radians", grads_north_first(), false, true, 0.5, 0.25, 0.25, 0.5, 180 / kPi},
      {"metres, northing first", northing_first, false, false, 5316300, 500000, 500000, 5316300, 1},
      {"metres, always east first", northing_first, true, true, 500000, 5316300, 500000, 5316300, 1},
  };
  for (const Case& c : cases) {
    const SideCall call(c.side, c.always_xy, c.radians);
    double x = c.x, y = c.y;
    call.exchange(x, y);
    call.to_operation(x, y);
    EXPECT_DOUBLE_EQ(x, c.op_x) << c.what;
    EXPECT_DOUBLE_EQ(y, c.op_y) << c.what;
    EXPECT_DOUBLE_EQ(call.to_degrees(), c.to_degrees) << c.what;
    call.from_operation(x, y);
    EXPECT_DOUBLE_EQ(x, c.x) << c.what;
    EXPECT_DOUBLE_EQ(y, c.y) << c.what;
  }
}

TEST(SideCall, ExchangesWholeArraysForABlock) {
  double xs[] = {48, 49};
  double ys[] = {9, 10};
  double* bx = xs;
  double* by = ys;
  SideCall(PointSide{true, true}, false, false).exchange(bx, by);
  EXPECT_EQ(bx, ys);
  EXPECT_EQ(by, xs);
  SideCall(PointSide{true, true}, true, false).exchange(bx, by);
  EXPECT_EQ(bx, ys);
}

}  // namespace
}  // namespace meridra::transformer
