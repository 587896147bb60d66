/*
 * Checks five regional projections on the unit sphere and on WGS84: each brings its own centre,
 * selects its coefficients and inverts its forward. The region table drives the origin and
 * round-trip tests, so a row added there is covered by both. The coefficient test reads the
 * formatted operation, so the printed digits are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;

struct Region {
  const char* kw;
  double lon0, lat0;
};
const Region kRegions[] = {{"mil_os", 20, 18}, {"lee_os", -165, -10}, {"gs48", -96, 39}, {"alsk", -152, 64},
                           {"gs50", -120, 45}};

TEST(ModSter, OriginAndOverrides) {
  for (const Region& r : kRegions) {
    for (const engine::Ellipsoid* e : {&unit_sphere(), &wgs84()}) {
      // The caller's zero origin differs from every region's centre, so a projection that merely
      // kept it would fail.
      auto s = built(r.kw, "+lon_0=0 +lat_0=0", *e);
      ASSERT_TRUE(s.lam0 && s.phi0) << r.kw;
      EXPECT_NEAR(*s.lam0, r.lon0 * kDegToRad, 1e-15) << r.kw;
      EXPECT_NEAR(*s.phi0, r.lat0 * kDegToRad, 1e-15) << r.kw;
      EXPECT_FALSE(s.k0 || s.x0 || s.y0);
      auto back = s.operation->inv(Coord2{0, 0});
      ASSERT_TRUE(back.has_value());
      // The inverse gives longitude relative to the central meridian, hence 0 and not lon0.
      EXPECT_NEAR(back->x, 0, 1e-15);
      EXPECT_NEAR(back->y, r.lat0 * kDegToRad, 1e-15);
    }
    // The spherical origin maps to the plane origin.
    auto o = built(r.kw).operation->fwd(Coord2{0, r.lat0 * kDegToRad});
    EXPECT_NEAR(o->x, 0, 1e-15);
    EXPECT_NEAR(o->y, 0, 1e-15);
  }
  // These are the sine and cosine of the 18 degree centre latitude.
  EXPECT_NE(built("mil_os").operation->fmt().find("schio: 0.3090169943749474, cchio: 0.9510565162951535"),
            std::string::npos);
}

TEST(ModSter, CoefficientSetFollowsTheEllipsoid) {
  auto sph = built("alsk").operation->fmt();
  auto ell = built("alsk", "", wgs84()).operation->fmt();
  EXPECT_EQ(sph.rfind("ModSter { e: 0.0,", 0), 0u) << sph;
  EXPECT_EQ(ell.rfind("ModSter { e: 0.08227186639429059,", 0), 0u) << ell;
  EXPECT_NE(sph.find("Complex { r: 0.9972523, i: 0.0 }"), std::string::npos);
  EXPECT_NE(ell.find("Complex { r: 0.9945303, i: 0.0 }"), std::string::npos);
  EXPECT_NE(ell.find("n: 5,"), std::string::npos);
  // The three others have one spherical set whatever the ellipsoid.
  EXPECT_EQ(built("gs48", "", wgs84()).operation->fmt().rfind("ModSter { e: 0.0,", 0), 0u);
}

TEST(ModSter, RoundTripsOverEachRegion) {
  for (const Region& r : kRegions) {
    for (const engine::Ellipsoid* e : {&unit_sphere(), &wgs84()}) {
      auto s = built(r.kw, "", *e);
      std::vector<Coord2> pts;
      for (double dl : {-10.0, 0.0, 12.0}) {
        // Longitude is an offset from the centre but latitude is absolute: mil_os is sampled at
        // 10, 18 and 24 degrees.
        for (double dp : {-8.0, 0.0, 6.0}) pts.push_back({dl, r.lat0 + dp});
      }
      expect_round_trips(*s.operation, pts, 1e-10);
    }
  }
}

}  // namespace
}  // namespace meridra::projections::testing
