// The icosahedral projections: air-ocean (net faces, layouts, inverse everywhere) and Snyder's
// equal-area ISEA (placements, when the inverse exists, and the range of its integer parameters).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

std::vector<Coord2> sphere_grid() {
  std::vector<Coord2> pts;
  for (double lat = -88.5; lat <= 89; lat += 7.1)
    for (double lon = -179.3; lon <= 180; lon += 9.7) pts.push_back({lon, lat});
  return pts;
}

TEST(Airocean, RoundTripsEverywhere) {
  for (const engine::Ellipsoid* el : {&unit_sphere(), &wgs84()}) {
    for (const char* params : {"", "+orient=horizontal"}) {
      SCOPED_TRACE(params);
      expect_round_trips(*built("airocean", params, *el).operation, sphere_grid(), 1e-9 * kDegToRad);
    }
  }
}

TEST(Airocean, NetPlacement) {
  engine::OperationSetup s = built("airocean");
  const auto& op = *s.operation;
  // The direction of face 0's centroid lands on the centroid of net face 0.
  double cx = (0.42015242670871 + 0.5188367303273644 + 0.9950094394362416) / 3;
  double cy = (0.07814524940278296 + 0.8354203803782358 - 0.09134779527642793) / 3;
  double cz = (0.9040825506150193 + 0.18133183755726245 + 0.040147175877166645) / 3;
  auto c = op.fwd(Coord2{std::atan2(cy, cx), std::atan2(cz, std::hypot(cx, cy))});
  ASSERT_TRUE(c.has_value());
  EXPECT_NEAR(c->x, 2.1247169937234016, 1e-15);
  EXPECT_NEAR(c->y, 3.6801177848339353, 1e-15);
  EXPECT_EQ(kind_of(op.inv(Coord2{3, 0})), 9);
  EXPECT_EQ(kind_of(op.fwd(Coord2{NAN, 0})), 9);
  // The horizontal layout is the upright one turned a quarter: (x, y) -> (5.78304223331047 - y, x).
  engine::OperationSetup h = built("airocean", "+orient=horizontal");
  engine::OperationSetup upper = built("airocean", "+orient=Horizontal");
  for (Coord2 p : {Coord2{0.3, 0.4}, Coord2{-2, -1}, Coord2{3, 1.2}}) {
    auto a = op.fwd(p), b = h.operation->fwd(p), u = upper.operation->fwd(p);
    ASSERT_TRUE(a && b && u);
    EXPECT_NEAR(b->x, 5.78304223331047 - a->y, 1e-14);
    EXPECT_NEAR(b->y, a->x, 1e-14);
    EXPECT_EQ(u->x, a->x);
  }
  EXPECT_NE(op.fmt().find("Airocean { ico_faces: [Tri"), std::string::npos);
}

TEST(Isea, StandardAndPolarPlacementsRoundTrip) {
  std::vector<Coord2> pts = sphere_grid();
  for (const char* params : {"", "+orient=pole"}) {
    engine::OperationSetup s = built("isea", params);
    ASSERT_TRUE(s.operation->has_inverse()) << params;
    for (const Coord2& p : pts) {
      Coord2 lp{p.x * kDegToRad, p.y * kDegToRad};
      auto xy = s.operation->fwd(lp);
      ASSERT_TRUE(xy.has_value()) << params << " " << p.x << " " << p.y;
      auto back = s.operation->inv(*xy);
      ASSERT_TRUE(back.has_value()) << params << " " << p.x << " " << p.y << ": " << back.error().fmt();
      // Near the poles a longitude error is measured along the parallel.
      EXPECT_NEAR(std::remainder(back->x - lp.x, kTwoPi) * std::cos(lp.y), 0, 1e-9)
          << params << " " << p.x << " " << p.y;
      EXPECT_NEAR(back->y, lp.y, 1e-9) << params << " " << p.x << " " << p.y;
    }
  }
}

TEST(Isea, InverseOnlyForTheStandardPlacements) {
  for (const char* params : {"+azi=0.1", "+aperture=4", "+resolution=5", "+mode=hex", "+lat_0=10"}) {
    engine::OperationSetup s = built("isea", params);
    EXPECT_FALSE(s.operation->has_inverse()) << params;
    EXPECT_EQ(kind_of(s.operation->inv(Coord2{0.1, 0.1})), 21) << params;
    if (std::string(params) != "+mode=hex") EXPECT_TRUE(s.operation->fwd(Coord2{0.3, 0.2}).has_value()) << params;
  }
  EXPECT_EQ(kind_of(built("isea", "+mode=di").operation->fwd(Coord2{0.3, 0.2})), 9);
  EXPECT_EQ(kind_of(built("isea").operation->inv(Coord2{20, 20})), 9);
}

// Aperture and resolution are 32-bit: a value that only a wider integer holds must not alias a valid
// one (4294967299 would wrap to 3) and so switch the inverse on.
TEST(Isea, IntegerParametersOutOfRangeAreRefused) {
  for (const char* params : {"+aperture=4294967299", "+resolution=4294967300", "+aperture=-4294967293",
                             "+resolution=99999999999999999999999"}) {
    EXPECT_EQ(kind_of(make("isea", params)), 3) << params;
  }
  EXPECT_TRUE(built("isea", "+aperture=2147483647 +resolution=-2147483648").operation);
  EXPECT_TRUE(built("isea", "+aperture=3.5").operation->has_inverse());  // not an integer: the default
}

}  // namespace
}  // namespace meridra::projections::testing
