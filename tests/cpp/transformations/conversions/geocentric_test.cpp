/*
 * Tests the conversions between geodetic, geocentric and local topocentric coordinates on an
 * ellipsoid. Operations are built from parameter text and run forward and inverse, and some
 * results are compared with the point formulas called directly. Particular care goes to the poles,
 * the polar axis and the earth's centre, where longitude is undefined or the general formulas
 * break down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../build_op.hpp"
#include "transformations/conversions/geocentric.hpp"
#include "transformations/conversions/topocentric.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord2;
using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;
using testing::build;
using testing::ellipsoid;
using testing::error_kind;
using testing::op;

constexpr double kHalfPi = std::numbers::pi / 2;

TEST(Cart, KeywordsAndUnits) {
  for (const char* keyword : {"cart", "geocent"}) {
    auto r = build(keyword, "");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->left, IoUnits::Radians);
    EXPECT_EQ(r->right, IoUnits::Cartesian);
  }
  // rfind with position 0 matches only at the start, so this is a prefix test; each keyword keeps
  // its own name in the text though both give the same units.
  EXPECT_EQ(op("cart", "")->fmt().rfind("Cart", 0), 0u);
  EXPECT_EQ(op("geocent", "")->fmt().rfind("Geocent", 0), 0u);
  auto g = build("geoc", "");
  EXPECT_EQ(g->left, IoUnits::Radians);
  EXPECT_EQ(g->right, IoUnits::Radians);
}

TEST(Cart, AxisAndPolePoints) {
  const engine::Ellipsoid e = ellipsoid();
  // The polar semi-axis, which is the distance from the centre to either pole.
  const double b = e.a * (1 - e.f);
  auto c = op("cart", "");
  // At latitude and longitude 0 the point lies on the X axis at distance a, and the time passes
  // through untouched.
  EXPECT_EQ(c->fwd4d({0, 0, 0, 5}).value(), (Coord4{e.a, 0, 0, 5}));
  struct Case {
    Coord3 xyz;
    double phi;
    double h;
  };
  const Case cases[] = {
      {{0, 0, 0}, kHalfPi, -b},        // the centre: counted as the north pole, polar radius below it
      {{0, 0, 7000000}, kHalfPi, 7000000 - b},
      {{0, 0, -7000000}, -kHalfPi, 7000000 - b},
  };
  for (const Case& k : cases) {
    const Coord3 g = cartesian_to_geodetic(k.xyz.x, k.xyz.y, k.xyz.z, e);
    // On the polar axis every longitude fits, and the result is fixed at 0.
    EXPECT_EQ(g.x, 0.0);
    EXPECT_EQ(g.y, k.phi) << k.xyz.z;
    EXPECT_NEAR(g.z, k.h, 1e-9) << k.xyz.z;
  }
  // With x and y both 0 this takes the axis case too, where a NaN must come through and not be
  // reported as a pole.
  const Coord3 nan = cartesian_to_geodetic(0, 0, std::nan(""), e);
  EXPECT_TRUE(std::isnan(nan.y) && std::isnan(nan.z));
}

TEST(Cart, RoundTripBelowAMillimetre) {
  for (const char* name : {"GRS80", "clrk66", "intl"}) {
    auto c = op("cart", "", ellipsoid(name));
    for (double lat = -90; lat <= 90; lat += 2.5) {
      for (double lon = -180; lon <= 180; lon += 45) {
        for (double h : {-10000.0, -100.0, 0.0, 500.0, 10000.0}) {
          const Coord4 in{lon * std::numbers::pi / 180, lat * std::numbers::pi / 180, h, 2020};
          const Coord4 xyz = c->fwd4d(in).value();
          const Coord4 back = c->inv4d(xyz).value();
          ASSERT_NEAR(back.y, in.y, 1e-11) << name << " " << lat << " " << h;  // ~0.06 mm
          ASSERT_NEAR(back.z, h, 1e-4) << name << " " << lat << " " << h;
          // Longitude is skipped at the poles, where it is lost. The remainder folds out whole
          // turns, so -180 coming back as 180 counts as equal.
          if (std::fabs(lat) < 90) { ASSERT_NEAR(std::remainder(back.x - in.x, 2 * std::numbers::pi), 0, 1e-12); }
          ASSERT_EQ(back.t, 2020);
        }
      }
    }
  }
}

TEST(Cart, TwoDimensionalSlots) {
  const engine::Ellipsoid e = ellipsoid();
  auto c = op("cart", "");
  const Coord2 xy = c->fwd({0.3, 0.4}).value();
  const Coord3 full = geodetic_to_cartesian(0.3, 0.4, 0, e);
  EXPECT_EQ(xy, (Coord2{full.x, full.y}));  // Z dropped
  const Coord2 ll = c->inv({e.a, 0}).value();  // Z taken as 0
  EXPECT_EQ(ll, (Coord2{0, 0}));
}

TEST(Geoc, GeocentricLatitude) {
  const engine::Ellipsoid e = ellipsoid();
  auto g = op("geoc", "");
  const double q = 0.7853981633974483;
  // The latitude is a quarter of pi, whose tangent is 1, so atan(one_es * tan(lat)) reduces to
  // atan(one_es).
  EXPECT_DOUBLE_EQ(g->fwd4d({1, q, 2, 3}).value().y, std::atan(e.one_es));
  EXPECT_NEAR(g->inv4d(g->fwd4d({1, 0.6, 2, 3}).value()).value().y, 0.6, 1e-15);
  // The third value lies just under 1e-9 short of the pole: latitudes that close come back
  // unchanged.
  for (double pole : {kHalfPi, -kHalfPi, 1.5707963257948966 + 1e-12}) {
    EXPECT_EQ(g->fwd4d({1, pole, 2, 3}).value().y, pole);
  }
  // On a sphere one_es is 1 and both latitudes coincide, so the point must come back exactly.
  auto sphere = op("geoc", "", engine::Ellipsoid::sphere(6371000).value());
  EXPECT_EQ(sphere->fwd4d({1, 0.6, 2, 3}).value(), (Coord4{1, 0.6, 2, 3}));
}

TEST(Topocentric, OriginGivenEitherWay) {
  const engine::Ellipsoid e = ellipsoid();
  // At this origin up is +X, east is +Y and north is +Z, so 10 more along X becomes a height of 10
  // and 10 along Y becomes 10 east.
  auto t = op("topocentric", "+lon_0=0 +lat_0=0 +h_0=0");
  auto near = [](Coord4 a, Coord4 b) {
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6 && std::fabs(a.z - b.z) < 1e-6 && a.t == b.t;
  };
  EXPECT_TRUE(near(t->fwd4d({e.a + 10, 0, 0, 1}).value(), {0, 0, 10, 1}));
  EXPECT_TRUE(near(t->fwd4d({e.a, 10, 0, 1}).value(), {10, 0, 0, 1}));
  EXPECT_TRUE(near(t->fwd4d({e.a, 0, 0, 1}).value(), {0, 0, 0, 1}));
  EXPECT_TRUE(near(t->inv4d({0, 0, 0, 1}).value(), {e.a, 0, 0, 1}));

  const Coord3 origin = geodetic_to_cartesian(10 * std::numbers::pi / 180, 45 * std::numbers::pi / 180, 120, e);
  char params[200];
  // 17 significant digits let a double survive the trip through text, so both operations start
  // from the same origin; lon_0 and lat_0 are in degrees.
  std::snprintf(params, sizeof params, "+X_0=%.17g +Y_0=%.17g +Z_0=%.17g", origin.x, origin.y, origin.z);
  auto by_xyz = op("topocentric", params);
  auto by_geo = op("topocentric", "+lon_0=10 +lat_0=45 +h_0=120");
  const Coord4 p{origin.x + 1234.5, origin.y - 777, origin.z + 99, 0};
  const Coord4 a = by_xyz->fwd4d(p).value();
  EXPECT_TRUE(near(a, by_geo->fwd4d(p).value()));
  EXPECT_TRUE(near(by_xyz->inv4d(a).value(), p));
}

TEST(Topocentric, OriginErrors) {
  struct Case {
    const char* params;
    int kind;
  };
  // Kind 4 marks a mix of the two ways to give the origin, even when only h_0 joins a full X, Y,
  // Z. Kind 2 marks an origin that is incomplete or has an unreadable value.
  const Case cases[] = {
      {"", 2},
      {"+X_0=1 +lon_0=2", 4},
      {"+X_0=1 +Y_0=2", 2},
      {"+lat_0=1", 2},
      {"+Y_0=1", 2},
      {"+X_0=1 +Y_0=2 +Z_0=3 +h_0=4", 4},
      {"+X_0=1 +Y_0=2 +Z_0", 2},
      {"+lon_0=1", 2},
      {"+lon_0=abc +lat_0=1", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(error_kind("topocentric", c.params), c.kind) << c.params;
}

}  // namespace
}  // namespace meridra::transformations
