#include <gtest/gtest.h>

#include <cmath>

#include "../build_op.hpp"
#include "transformations/transformations/tide_system.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord3;
using engine::Coord4;
using testing::op;

// offset = sin2 sin^2(phi) + sin4 sin^4(phi) + dh, added forward and taken off backward; the longitude,
// latitude and time are copied.
TEST(TideSystem, OffsetByTheLatitude) {
  auto t = op("tidesystem", "+sin2=0.3 +sin4=0.02 +dh=-0.1");
  struct Case {
    double phi, offset;
  };
  // sin^2 30 deg = 1/4, sin^2 45 deg = 1/2: 0.3/4 + 0.02/16 - 0.1 and 0.3/2 + 0.02/4 - 0.1.
  const Case cases[] = {{0, -0.1}, {M_PI / 2, 0.22}, {-M_PI / 2, 0.22}, {M_PI / 6, -0.02375}, {M_PI / 4, 0.055}};
  for (const Case& c : cases) {
    const Coord4 f = t->fwd4d({0.25, c.phi, 100, 2020}).value();
    EXPECT_EQ(f.x, 0.25);
    EXPECT_EQ(f.y, c.phi);
    EXPECT_NEAR(f.z, 100 + c.offset, 1e-12) << c.phi;
    EXPECT_EQ(f.t, 2020);
    EXPECT_NEAR(t->inv3d({0.25, c.phi, 100 + c.offset}).value().z, 100, 1e-12) << c.phi;
  }
  // Without parameters the step changes nothing.
  EXPECT_EQ(op("tidesystem", "")->fwd3d({0.1, 0.7, 5}).value(), (Coord3{0.1, 0.7, 5}));
}

}  // namespace
}  // namespace meridra::transformations
