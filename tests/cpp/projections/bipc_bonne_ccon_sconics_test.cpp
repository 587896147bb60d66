#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

const std::vector<Coord2> kRegion = {{0, 45}, {10, 20}, {-30, 60}, {25, 75}, {-15, 5}, {40, -10}};

TEST(Bonne, ConstructionErrorsAndApex) {
  EXPECT_EQ(kind_of(make("bonne")), 3);
  EXPECT_EQ(kind_of(make("bonne", "+lat_1=0.000000001")), 3);
  auto pole = built("bonne", "+lat_1=90");
  EXPECT_NE(pole.operation->fmt().find("cphi1: 0.0"), std::string::npos) << pole.operation->fmt();
  // The apex of the cone (phi = phi1 + cot phi1 on the sphere, beyond the pole) maps to the origin.
  auto s = built("bonne", "+lat_1=45");
  auto apex = s.operation->fwd(Coord2{0.5, 45 * kDegToRad + 1});
  ASSERT_TRUE(apex.has_value());
  EXPECT_EQ(apex->x, 0);
  EXPECT_EQ(apex->y, 0);
}

TEST(Bonne, RoundTripsOnSphereAndEllipsoid) {
  for (const char* lat1 : {"+lat_1=45", "+lat_1=-30"}) {
    expect_round_trips(*built("bonne", lat1).operation, kRegion, 1e-10);
    expect_round_trips(*built("bonne", lat1, wgs84()).operation, kRegion, 1e-9);
  }
  // Beyond the pole the inverse is out of the domain.
  auto s = built("bonne", "+lat_1=45");
  EXPECT_EQ(kind_of(s.operation->inv(Coord2{0, -3})), 9);
  auto e = built("bonne", "+lat_1=45", wgs84());
  EXPECT_EQ(kind_of(e.operation->inv(Coord2{0, -3})), 9);
}

TEST(SimpleConics, ConstructionErrors) {
  for (const char* kw : {"euler", "murd1", "murd2", "murd3", "pconic", "tissot", "vitk1"}) {
    EXPECT_EQ(kind_of(make(kw, "+lat_1=20")), 3) << kw;
    EXPECT_EQ(kind_of(make(kw, "+lat_1=20 +lat_2=-20")), 3) << kw;
    EXPECT_EQ(kind_of(make(kw, "+lat_1=20 +lat_2=20")), 3) << kw;
  }
  EXPECT_EQ(kind_of(make("pconic", "+lat_1=20 +lat_2=40 +lat_0=-80")), 3);
}

TEST(SimpleConics, RoundTripsForEveryKind) {
  for (const char* kw : {"euler", "murd1", "murd2", "murd3", "pconic", "tissot", "vitk1"}) {
    for (const char* params : {"+lat_1=20 +lat_2=60 +lat_0=30", "+lat_1=-20 +lat_2=-60 +lat_0=-40"}) {
      auto s = built(kw, params);
      std::vector<Coord2> pts = {{0, 30}, {20, 45}, {-40, 10}, {10, 70}};
      if (params[7] == '-') {
        for (Coord2& p : pts) p.y = -p.y;
      }
      expect_round_trips(*s.operation, pts, 1e-10);
    }
  }
  EXPECT_NE(built("murd2", "+lat_1=20 +lat_2=60").operation->fmt().find("kind: Murd2"), std::string::npos);
}

TEST(Ccon, ConstructionAndValues) {
  EXPECT_EQ(kind_of(make("ccon")), 3);
  EXPECT_EQ(kind_of(make("ccon", "+lat_1=0")), 3);
  auto s = built("ccon", "+lat_1=50");
  auto o = s.operation->fwd(Coord2{0, 50 * kDegToRad});
  ASSERT_TRUE(o.has_value());
  EXPECT_NEAR(o->x, 0, 1e-15);
  EXPECT_NEAR(o->y, 0, 1e-15);
  expect_round_trips(*s.operation, kRegion, 1e-10);
}

// A grid over the two Americas, crossing the band where both cones overlap and the radius is adjusted.
// Forward and inverse must use the same overlap angle there: with the tangent left out of the forward,
// points of the band come back a few kilometres off.
TEST(Bipc, RoundTripsAcrossTheOverlapBand) {
  std::vector<Coord2> grid;
  for (double lon = -125; lon <= -60; lon += 5) {
    for (double lat = 15; lat <= 70; lat += 5) grid.push_back({lon, lat});
  }
  for (double lon = -85; lon <= -35; lon += 5) {
    for (double lat = -55; lat <= 15; lat += 5) grid.push_back({lon, lat});
  }
  for (const char* params : {"", "+ns"}) expect_round_trips(*built("bipc", params).operation, grid, 1e-9);
  // Points of the band itself, where the radius is divided by cos(al +- tt).
  const std::vector<Coord2> band = {{-75, 15},  {-72.5, 20}, {-67.5, 25}, {-65, 25},   {-62.5, 10},
                                    {-77.5, -5}, {-75, 0},    {-85, -12.5}, {-72.5, 7.5}, {-80, 27.5}};
  expect_round_trips(*built("bipc").operation, band, 1e-9);
}

TEST(Bipc, PolesAndSkew) {
  auto plain = built("bipc");
  auto ns = built("bipc", "+ns");
  EXPECT_EQ(plain.operation->fmt(), "Bipc { noskew: false }");
  EXPECT_EQ(ns.operation->fmt(), "Bipc { noskew: true }");
  // The rotation of the no-skew form preserves distances from the origin.
  auto a = plain.operation->fwd(Coord2{-1.5, 0.3});
  auto b = ns.operation->fwd(Coord2{-1.5, 0.3});
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_NEAR(std::hypot(a->x, a->y), std::hypot(b->x, b->y), 1e-12);
  // South pole: cone A. North pole: cone B. Both project.
  EXPECT_TRUE(plain.operation->fwd(Coord2{0.3, -1.5707963267948966}).has_value());
  EXPECT_TRUE(plain.operation->fwd(Coord2{0.3, 1.5707963267948966}).has_value());
}

}  // namespace
}  // namespace meridra::projections::testing
