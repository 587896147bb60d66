#include <gtest/gtest.h>

#include <cmath>

#include "engine/geodesic/geodesic.hpp"
#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

const std::vector<Coord2> kFar = {{0, 10}, {60, -20}, {-150, 70}, {170, -80}, {20, 40}, {-5, 52}};

// On the ellipsoid the equatorial and oblique aspects are exact: the radius is the geodesic distance
// from the centre and the angle its azimuth; the inverse returns the point to the solver's accuracy.
TEST(Aeqd, EllipsoidalIsTheGeodesic) {
  engine::Geodesic g(1, wgs84().f);
  for (double lat0 : {0.0, 52.0, -33.0}) {
    std::string params = "+lat_0=" + std::to_string(lat0);
    auto s = built("aeqd", params, wgs84());
    for (const Coord2& p : kFar) {
      auto xy = s.operation->fwd(Coord2{p.x * kDegToRad, p.y * kDegToRad});
      ASSERT_TRUE(xy.has_value());
      engine::GeodesicInverse r = g.inverse(lat0, 0, p.y, p.x);
      EXPECT_NEAR(std::hypot(xy->x, xy->y), r.s12, 1e-15);
    }
    expect_round_trips(*s.operation, kFar, 1e-14);
  }
}

TEST(Aeqd, CentreAspectsAndGuam) {
  for (const char* lat0 : {"+lat_0=90", "+lat_0=-90", "+lat_0=0", "+lat_0=40"}) {
    for (const engine::Ellipsoid* e : {&unit_sphere(), &wgs84()}) {
      auto s = built("aeqd", lat0, *e);
      double phi0 = engine::tokenize_proj_string(lat0).get_angle("lat_0").value();
      auto c = s.operation->fwd(Coord2{0, phi0});
      ASSERT_TRUE(c.has_value());
      EXPECT_NEAR(c->x, 0, 1e-12) << lat0;
      EXPECT_NEAR(c->y, 0, 1e-12) << lat0;
      auto back = s.operation->inv(Coord2{0, 0});
      EXPECT_EQ(back->x, 0);
      EXPECT_EQ(back->y, phi0);
      std::vector<Coord2> pts = {{20, 30}, {-60, 50}, {100, 10}};
      if (phi0 < 0) {
        for (Coord2& p : pts) p.y = -p.y;
      }
      expect_round_trips(*s.operation, pts, 1e-10);
    }
  }
  EXPECT_NE(built("aeqd", "+lat_0=90").operation->fmt().find("sinph0: 1.0, cosph0: 0.0"), std::string::npos);
  EXPECT_EQ(kind_of(make("aeqd", "+lat_0=90.000001")), 3);
  auto guam = built("aeqd", "+lat_0=13.47 +guam", wgs84());
  expect_round_trips(*guam.operation, {{0.1, 13.5}, {-0.2, 13.3}}, 1e-9);
  // On a sphere the flag changes nothing, also at the centre where the geodesic path is taken.
  auto centre = built("aeqd", "+lat_0=13 +guam").operation->fwd(Coord2{0, 13 * kDegToRad});
  EXPECT_EQ(centre->x, 0);
  EXPECT_EQ(centre->y, 0);
  EXPECT_EQ(built("aeqd", "+lat_0=13 +guam").operation->fwd(Coord2{0.2, 0.3})->x,
            built("aeqd", "+lat_0=13").operation->fwd(Coord2{0.2, 0.3})->x);
}

TEST(Aeqd, SphericalAntipodeAndRadius) {
  auto s = built("aeqd", "+lat_0=40");
  EXPECT_EQ(kind_of(s.operation->fwd(Coord2{3.141592653589793, -40 * kDegToRad})), 9);
  auto np = built("aeqd", "+lat_0=90");
  EXPECT_EQ(kind_of(np.operation->fwd(Coord2{0.3, -1.5707963267948966})), 9);
  EXPECT_TRUE(s.operation->inv(Coord2{3.141592653589793 + 5e-11, 0}).has_value());
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{3.141592653589793 + 1e-9, 0})), 9);
  auto o = s.operation->fwd(Coord2{0.5, 0.2});
  double cz = std::sin(40 * kDegToRad) * std::sin(0.2) + std::cos(40 * kDegToRad) * std::cos(0.2) * std::cos(0.5);
  EXPECT_NEAR(std::hypot(o->x, o->y), std::acos(cz), 1e-14);
}

TEST(Gnom, SphericalAspects) {
  for (const char* lat0 : {"+lat_0=90", "+lat_0=-90", "+lat_0=0", "+lat_0=35", "+lat_0=100"}) {
    auto s = built("gnom", lat0);
    double phi0 = engine::tokenize_proj_string(lat0).get_angle("lat_0").value();
    auto back = s.operation->inv(Coord2{0, 0});
    EXPECT_EQ(back->y, phi0);
    if (std::fabs(phi0) <= 1.5707963267948966) {
      std::vector<Coord2> pts = {{10, phi0 / kDegToRad - 20}, {-30, phi0 / kDegToRad - 5}, {5, phi0 / kDegToRad - 40}};
      if (phi0 < 0) pts = {{10, -70}, {-30, -85}, {5, -50}};
      expect_round_trips(*s.operation, pts, 1e-10);
    }
  }
  auto np = built("gnom", "+lat_0=90");
  EXPECT_EQ(kind_of(np.operation->fwd(Coord2{0.2, 0})), 9);
  EXPECT_EQ(kind_of(np.operation->fwd(Coord2{0.2, 5e-11})), 9);
  auto eq = built("gnom");
  EXPECT_EQ(kind_of(eq.operation->fwd(Coord2{1.5707963267948966, 0})), 9);
  // Great circles are straight lines: three points of one great circle through (0,0) and (90, 10)...
  auto a = eq.operation->fwd(Coord2{-0.5, -0.1});
  auto b = eq.operation->fwd(Coord2{0.2, 0.3});
  auto c = eq.operation->fwd(Coord2{0.7, -0.2});
  ASSERT_TRUE(a && b && c);
  // ...tested through the plane: the image of the great circle through a and b passes through any point
  // whose direction vector is a combination of theirs.
  auto dir = [](double lam, double phi) {
    return std::array<double, 3>{std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
  };
  auto pa = dir(-0.5, -0.1), pb = dir(0.2, 0.3);
  std::array<double, 3> m{pa[0] + pb[0], pa[1] + pb[1], pa[2] + pb[2]};
  auto mid = eq.operation->fwd(Coord2{std::atan2(m[1], m[0]), std::atan2(m[2], std::hypot(m[0], m[1]))});
  double cross = (b->x - a->x) * (mid->y - a->y) - (b->y - a->y) * (mid->x - a->x);
  EXPECT_NEAR(cross, 0, 1e-14);
  (void)c;
}

TEST(Gnom, EllipsoidalRoundTripsAndHorizon) {
  auto s = built("gnom", "+lat_0=45", wgs84());
  EXPECT_NE(s.operation->fmt().find("GnomEllipsoidal"), std::string::npos);
  auto o = s.operation->fwd(Coord2{0, 45 * kDegToRad});
  EXPECT_NEAR(o->x, 0, 1e-15);
  EXPECT_NEAR(o->y, 0, 1e-15);
  auto back = s.operation->inv(Coord2{0, 0});
  EXPECT_NEAR(back->y, 45 * kDegToRad, 1e-15);
  // Far points: rho > 1, the iteration works on 1/rho.
  expect_round_trips(*s.operation, {{10, 50}, {-30, 20}, {60, 60}, {-70, 30}, {120, 80}}, 1e-10);
  EXPECT_EQ(kind_of(s.operation->fwd(Coord2{3, -0.5})), 9);  // beyond the horizon
  // Points along one geodesic from the centre lie on one ray.
  engine::Geodesic g(1, wgs84().f);
  double az = -1;
  for (double d : {0.1, 0.5, 1.0}) {
    engine::GeodesicDirect p = g.direct(45, 0, 30, d);
    auto xy = s.operation->fwd(Coord2{p.lon2 * kDegToRad, p.lat2 * kDegToRad});
    double a = std::atan2(xy->x, xy->y);
    if (az >= 0) {
      EXPECT_NEAR(a, az, 1e-14);
    }
    az = a;
  }
  EXPECT_NEAR(az, 30 * kDegToRad, 1e-14);
}

}  // namespace
}  // namespace meridra::projections::testing
