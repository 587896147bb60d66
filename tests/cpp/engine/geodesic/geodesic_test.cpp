#include "engine/geodesic/geodesic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/core/angles.hpp"
#include "engine/geodesic/geodesic_line.hpp"

namespace meridra::engine {
namespace {

const Geodesic& wgs84() {
  static const Geodesic g(6378137, 1 / 298.257223563);
  return g;
}

// Distance in metres between two nearby points on WGS84, good enough to measure nanometre errors.
double gap_m(double lat1, double lon1, double lat2, double lon2) {
  double dlon = std::remainder(lon2 - lon1, 360.0);
  double dy = (lat2 - lat1) * kDegToRad * 6378137;
  double dx = dlon * kDegToRad * 6378137 * std::cos(lat1 * kDegToRad);
  return std::hypot(dx, dy);
}

// Published solutions of the inverse problem on WGS84, including the nearly antipodal lines where the
// start guess comes from the astroid and the bisection safeguard matters.
TEST(GeodesicInverse, KnownSolutionsOnWgs84) {
  struct Case {
    double lat1, lon1, lat2, lon2, s12, azi1, azi2, tol_angle;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {-41.32, 174.81, 40.96, -5.50, 19959679.267353822, 161.06766998615, 18.825195123248, 1e-9},
      {40.6, -73.8, 51.6, -0.5, 5551759.400319, 51.198882845579824, 107.8217767355, 1e-9},
      {88.202499451857, 0, -88.202499451857, 179.981022032992859592, 20003898.214, nan, nan, 0},
      {89.262080389218, 0, -89.262080389218, 179.992207982775375662, 20003925.854, nan, nan, 0},
      {89.333123580033, 0, -89.333123580032997687, 179.99295812360148422, 20003926.881, nan, nan, 0},
      {56.320923501171, 0, -56.320923501171, 179.664747671772880215, 19993558.287, nan, nan, 0},
      {52.784459512564, 0, -52.784459512563990912, 179.634407464943777557, 19991596.095, nan, nan, 0},
      {48.522876735459, 0, -48.52287673545898293, 179.599720456223079643, 19989144.774, nan, nan, 0},
      {0, 0, 0, 179, 19926189, 90, 90, 1e-5},
      {0, 0, 0, 179.5, 19980862, 55.96650, 124.03350, 1e-5},
      {0, 0, 0, 180, 20003931, 0, 180, 1e-5},
      {0, 0, 1, 180, 19893357, 0, 180, 1e-5},
      {5, 0.00000000000001, 10, 180, 18345191.174332713, 0.000000000000035, 179.99999999999996, 1.5e-14},
      {36.493349428792, 0, 36.49334942879201, .0000008, 0.072, nan, nan, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat1 << " " << c.lon1 << " " << c.lat2 << " " << c.lon2);
    GeodesicInverse r = wgs84().inverse(c.lat1, c.lon1, c.lat2, c.lon2);
    // The published distances are rounded to the digits given.
    double digits = std::fabs(c.s12 - std::round(c.s12)) > 0 ? 0.5e-3 : 0.5;
    if (c.s12 < 1) digits = 0.5e-3;
    if (c.s12 == 19959679.267353822 || c.s12 == 18345191.174332713) digits = 1e-7;
    EXPECT_NEAR(r.s12, c.s12, digits);
    if (!std::isnan(c.azi1)) {
      EXPECT_NEAR(r.azi1, c.azi1, c.tol_angle);
      EXPECT_NEAR(r.azi2, c.azi2, c.tol_angle);
    }
  }
}

TEST(GeodesicDirect, KnownSolutionOnWgs84) {
  GeodesicDirect d = wgs84().direct(40.63972222, -73.77888889, 53.5, 5850e3);
  EXPECT_NEAR(d.lat2, 49.01467, 0.5e-5);
  EXPECT_NEAR(d.lon2, 2.56106, 0.5e-5);
  EXPECT_NEAR(d.azi2, 111.62947, 0.5e-5);
}

// Other ellipsoids: a prolate one (f < 0) where the antipodal start uses the length integrals, and an
// extreme prolate one where the meridian is not the shortest path.
TEST(GeodesicInverse, ProlateEllipsoids) {
  Geodesic g(6.4e6, -1 / 150.0);
  GeodesicInverse r = g.inverse(0.07476, 0, -0.07476, 180);
  EXPECT_NEAR(r.azi1, 90.00078, 0.5e-5);
  EXPECT_NEAR(r.azi2, 90.00078, 0.5e-5);
  EXPECT_NEAR(r.s12, 20106193, 0.5);
  Geodesic h(89.8, -1.83);
  r = h.inverse(0, 0, -10, 160);
  EXPECT_NEAR(r.azi1, 120.27, 1e-2);
  EXPECT_NEAR(r.azi2, 105.15, 1e-2);
  EXPECT_NEAR(r.s12, 266.7, 1e-1);
}

// Inverse then direct must land on the second point, over random, nearly antipodal, meridional,
// equatorial and polar pairs. The direct problem then inverse must give back distance and azimuth.
TEST(GeodesicRoundTrip, InverseThenDirectReachesThePoint) {
  std::mt19937_64 rng(20261212);
  std::uniform_real_distribution<double> ulat(-90, 90), ulon(-180, 180), unit(0, 1);
  auto check = [&](double lat1, double lon1, double lat2, double lon2) {
    GeodesicInverse r = wgs84().inverse(lat1, lon1, lat2, lon2);
    GeodesicDirect d = wgs84().direct(lat1, lon1, r.azi1, r.s12);
    double err = gap_m(lat2, lon2, d.lat2, d.lon2);
    if (std::fabs(lat2) > 89.9999) err = std::fabs(lat2 - d.lat2) * kDegToRad * 6378137;  // longitude is moot
    EXPECT_LT(err, 20e-9) << lat1 << " " << lon1 << " " << lat2 << " " << lon2 << " s12=" << r.s12;
  };
  for (int i = 0; i < 4000; ++i) check(ulat(rng), ulon(rng), ulat(rng), ulon(rng));
  for (int i = 0; i < 2000; ++i) {  // nearly antipodal
    double lat1 = ulat(rng), lon1 = ulon(rng);
    check(lat1, lon1, -lat1 + (unit(rng) - 0.5) * 1e-2, lon1 + 180 + (unit(rng) - 0.5) * 1.0);
  }
  for (int i = 0; i < 500; ++i) {  // meridional, equatorial, polar
    check(ulat(rng), 10, ulat(rng), 10);
    check(ulat(rng), 10, ulat(rng), -170);
    check(0, ulon(rng), 0, ulon(rng));
    check(90, 0, ulat(rng), ulon(rng));
    check(ulat(rng), ulon(rng), -90, 0);
    check(89.99999 + unit(rng) * 1e-5, ulon(rng), ulat(rng), ulon(rng));
  }
}

TEST(GeodesicRoundTrip, DirectThenInverseGivesDistanceAndAzimuth) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> ulat(-90, 90), ulon(-180, 180), uazi(-180, 180), us(0, 19.5e6);
  for (int i = 0; i < 4000; ++i) {
    double lat1 = ulat(rng), lon1 = ulon(rng), azi1 = uazi(rng), s12 = us(rng);
    GeodesicDirect d = wgs84().direct(lat1, lon1, azi1, s12);
    GeodesicInverse r = wgs84().inverse(lat1, lon1, d.lat2, d.lon2);
    EXPECT_NEAR(r.s12, s12, 15e-9) << lat1 << " " << lon1 << " " << azi1 << " " << s12;
    // 1e-9 degrees of azimuth is 0.3 mm at 20000 km; the azimuth is ill-defined only at the poles.
    if (std::fabs(lat1) < 89.999) {
      EXPECT_NEAR(std::remainder(r.azi1 - azi1, 360.0), 0, 1e-9);
    }
  }
}

// The reduced length and geodesic scales of the inverse agree with those of a line through the same
// points, and so does the area; a line is additive: the area from A to C is that from A to B plus B to C.
TEST(GeodesicLine, AgreesWithTheInverseAndIsAdditive) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> ulat(-80, 80), ulon(-180, 180);
  for (int i = 0; i < 300; ++i) {
    double lat1 = ulat(rng), lon1 = ulon(rng), lat2 = ulat(rng), lon2 = ulon(rng);
    GeodesicGenInverse r = wgs84().gen_inverse(lat1, lon1, lat2, lon2);
    GeodesicLine line = wgs84().line(lat1, lon1, r.azi1, geodesic_caps::kDirect);
    GeodesicPosition p = line.gen_position(0, r.s12);
    EXPECT_NEAR(p.m12, r.m12, 1e-7);
    EXPECT_NEAR(p.M12, r.M12, 1e-14);
    EXPECT_NEAR(p.M21, r.M21, 1e-14);
    EXPECT_NEAR(p.S12, r.S12, 0.1);
    EXPECT_NEAR(p.a12, r.a12, 1e-12);
    GeodesicPosition mid = line.gen_position(0, r.s12 / 3);
    GeodesicLine rest = wgs84().line(mid.lat2, mid.lon2, mid.azi2, geodesic_caps::kDirect);
    GeodesicPosition end = rest.gen_position(0, r.s12 - r.s12 / 3);
    EXPECT_LT(gap_m(p.lat2, p.lon2, end.lat2, end.lon2), 20e-9);
    EXPECT_NEAR(mid.S12 + end.S12, p.S12, 0.1);
    // Arc mode gives the same point as distance mode.
    GeodesicPosition arc = line.gen_position(geodesic_flags::kArcMode, p.a12);
    EXPECT_NEAR(arc.s12, r.s12, 15e-9);
  }
}

// The short inverse skips the area but must give exactly the values of the full one.
TEST(GeodesicInverse, ShortFormEqualsFullForm) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> ulat(-90, 90), ulon(-180, 180);
  for (int i = 0; i < 500; ++i) {
    double lat1 = ulat(rng), lon1 = ulon(rng), lat2 = ulat(rng), lon2 = ulon(rng);
    GeodesicInverse a = wgs84().inverse(lat1, lon1, lat2, lon2);
    GeodesicGenInverse b = wgs84().gen_inverse(lat1, lon1, lat2, lon2);
    EXPECT_EQ(a.s12, b.s12);
    EXPECT_EQ(a.azi1, b.azi1);
    EXPECT_EQ(a.azi2, b.azi2);
  }
}

// The three edges of the octant add up, in size, to one eighth of the ellipsoid's surface
// (510065621.724 square kilometres on WGS84).
TEST(GeodesicArea, OctantIsAnEighthOfTheSurface) {
  const Geodesic& g = wgs84();
  double s = g.gen_inverse(0, 0, 0, 90).S12 + g.gen_inverse(0, 90, 90, 0).S12 + g.gen_inverse(90, 0, 0, 0).S12;
  EXPECT_NEAR(std::fabs(s), 510065621.724e6 / 8, 2e3);
  EXPECT_NEAR(std::sqrt(g.c2), 6371007.1809, 1e-4);
}

TEST(GeodesicInverse, DegenerateAndSpecialPairs) {
  const Geodesic& g = wgs84();
  // Identical points: exactly zero, never -0.
  for (double lat : {0.0, 10.0, -45.0, 90.0, -90.0}) {
    GeodesicGenInverse r = g.gen_inverse(lat, 20, lat, 20);
    EXPECT_EQ(r.s12, 0.0);
    EXPECT_EQ(r.m12, 0.0);
    EXPECT_FALSE(std::signbit(r.s12));
    EXPECT_FALSE(std::signbit(r.m12));
  }
  // Both on the pole, longitudes apart.
  EXPECT_EQ(g.inverse(90, 0, 90, 180).s12, 0.0);
  // The equator is the shortest path up to f1 * 180 degrees of longitude: there s12 = a * lambda12.
  GeodesicInverse eq = g.inverse(0, 0, 0, 100);
  EXPECT_DOUBLE_EQ(eq.s12, 6378137 * 100 * kDegToRad);
  EXPECT_EQ(eq.azi1, 90);
  EXPECT_EQ(eq.azi2, 90);
  // Beyond it the line leaves the equator.
  GeodesicInverse off = g.inverse(0, 0, 0, 179.5);
  EXPECT_LT(off.azi1, 89);
  // A longitude difference of exactly 180 takes the sign of lon2 - lon1: the azimuths follow it.
  GeodesicInverse east = g.inverse(10, 0, -5, 180), west = g.inverse(10, 0, -5, -180);
  EXPECT_EQ(east.s12, west.s12);
  EXPECT_EQ(east.azi1, 180 - 0.0 - (180 - east.azi1));
  EXPECT_GE(east.azi1, 0);
  EXPECT_LE(west.azi1, 0);
  GeodesicInverse w540 = g.inverse(10, 0, -5, 540);
  EXPECT_EQ(w540.azi1, west.azi1);
  // Out of range or missing values poison the results rather than wrap.
  EXPECT_TRUE(std::isnan(g.inverse(90.0000001, 0, 10, 10).s12));
  EXPECT_TRUE(std::isnan(g.inverse(0, 0, std::nan(""), 10).s12));
  EXPECT_TRUE(std::isnan(g.inverse(0, 0, 1, std::nan("")).azi1));
  EXPECT_TRUE(std::isnan(g.inverse(0, std::numeric_limits<double>::infinity(), 1, 2).s12));
  EXPECT_TRUE(std::isnan(g.direct(91, 0, 10, 1000).lat2));
}

TEST(GeodesicInverse, SphereIsGreatCircle) {
  Geodesic g(2, 0);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> ulat(-90, 90), ulon(-180, 180);
  for (int i = 0; i < 200; ++i) {
    double p1 = ulat(rng) * kDegToRad, p2 = ulat(rng) * kDegToRad, l1 = ulon(rng), l2 = ulon(rng);
    double dl = (l2 - l1) * kDegToRad;
    // The haversine form, accurate for all separations short of the antipode.
    double h = std::sin((p2 - p1) / 2) * std::sin((p2 - p1) / 2) +
               std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    double sigma = 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h));
    EXPECT_NEAR(g.inverse(p1 / kDegToRad, l1, p2 / kDegToRad, l2).s12, 2 * sigma, 1e-13);
  }
  EXPECT_DOUBLE_EQ(g.inverse(0, 0, 0, 179.9).s12, 2 * 179.9 * kDegToRad);  // the equator throughout
}

TEST(GeodesicLine, EdgeCases) {
  const Geodesic& g = wgs84();
  // Eastward along the equator stays there.
  GeodesicDirect d = g.direct(0, 0, 90, 1e6);
  EXPECT_EQ(d.lat2, 0);
  EXPECT_DOUBLE_EQ(d.lon2, 1e6 / 6378137 / kDegToRad);
  // From the pole, the azimuth picks the meridian.
  d = g.direct(90, 0, 30, 1e6);
  EXPECT_NEAR(d.lon2, 150, 1e-9);
  // Over the pole along a meridian: the latitude reaches 90 and longitude stays defined.
  GeodesicLine line = g.line(0, 10, 0, geodesic_caps::kDirect);
  GeodesicPosition p = line.gen_position(geodesic_flags::kArcMode, 90);
  EXPECT_EQ(p.lat2, 90);
  EXPECT_FALSE(std::isnan(p.lon2));
  // A distance of zero returns the start.
  d = g.direct(12, 400, 33, 0);
  EXPECT_EQ(d.lat2, 12);
  EXPECT_EQ(d.lon2, 40);
  EXPECT_EQ(d.azi2, 33);
  // The normalised azimuth: -180 stays, 540 is 180.
  EXPECT_EQ(g.line(10, 0, -180, 0).azi1(), -180);
  EXPECT_EQ(g.line(10, 0, 540, 0).azi1(), 180);
  // Without the distance-input capability only arc positions are answered.
  GeodesicLine arc_only = g.line(10, 0, 30, geodesic_caps::kC1 | geodesic_caps::kC3 | geodesic_caps::kLongitude);
  EXPECT_TRUE(std::isnan(arc_only.gen_position(0, 1000).lat2));
  EXPECT_FALSE(std::isnan(arc_only.gen_position(geodesic_flags::kArcMode, 1).lat2));
  // Unrolled longitude counts whole turns.
  GeodesicLine eq = g.line(0, 0, 90, geodesic_caps::kDirect);
  double circumference = 2 * 3.141592653589793 * 6378137;
  EXPECT_NEAR(eq.gen_position(geodesic_flags::kLongUnroll, 1.5 * circumference).lon2, 540, 1e-9);
  EXPECT_NEAR(std::fabs(eq.gen_position(0, 1.5 * circumference).lon2), 180, 1e-9);
}

TEST(Geodesic, SphereConstructionAndDebugText) {
  Geodesic g(1, 0);
  EXPECT_EQ(g.n, 0);
  EXPECT_EQ(g.e2, 0);
  EXPECT_EQ(g.ep2, 0);
  EXPECT_EQ(g.b, 1);
  EXPECT_EQ(g.c2, 1);
  const double a3x[6] = {-3.0 / 128, -3.0 / 64, -1.0 / 16, -1.0 / 4, -1.0 / 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.a3x[i], a3x[i]);
  EXPECT_DOUBLE_EQ(g.etol2, 1.4901161193847657e-09 / std::sqrt(0.0005));
  std::string text = g.debug_text();
  EXPECT_EQ(text.rfind("Geodesic { a: 1.0, f: 0.0, f1: 1.0,", 0), 0u) << text;
}

}  // namespace
}  // namespace meridra::engine
