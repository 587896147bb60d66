/*
 * Exercises two groups of satellite projections straight on the registry's operations: som with
 * its presets lsat and misrsom, and the peg-based sch. Construction errors are read through make()
 * and kind_of(), while working setups come from built(). Angles go in as radians, and since no
 * frame surrounds the operation, a central meridian in the setup is checked as a field and not
 * applied to the points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord2;
using engine::Coord3;

TEST(Som, ConstructionErrorsAreKind3) {
  // Each of these lists lacks at least one of the three orbit parameters, the last only ps_rev.
  for (const char* p : {"", "+asc_lon=10", "+asc_lon=10 +inc_angle=99"}) EXPECT_EQ(kind_of(make("som", p)), 3) << p;
  EXPECT_EQ(kind_of(make("lsat", "+lsat=5")), 3);
  EXPECT_EQ(kind_of(make("lsat", "+path=5")), 3);
  // The satellite number must be whole.
  EXPECT_EQ(kind_of(make("lsat", "+lsat=1.5 +path=5")), 3);
  EXPECT_EQ(kind_of(make("misrsom")), 3);
}

TEST(Som, OrbitsAndCentralMeridian) {
  auto l1 = built("lsat", "+lsat=3 +path=10");
  // Each path moves the central meridian west by a fixed step: 2.2492058 - 10 * 0.0250326 =
  // 1.9988797. The negative path further down is accepted and moves it east.
  EXPECT_NEAR(*l1.lam0, 2.2492058070450924 - 10 * 0.025032610785576042, 1e-15);
  EXPECT_NE(l1.operation->fmt().find("p22: 0.07171314743055555"), std::string::npos);
  auto l5 = built("lsat", "+lsat=5 +path=-3");
  EXPECT_NEAR(*l5.lam0, 2.2567107228286685 + 3 * 0.026966460545835135, 1e-15);
  EXPECT_NE(l5.operation->fmt().find("rlm: 1.6341348883592068"), std::string::npos);
  EXPECT_NE(built("lsat", "+lsat=0 +path=1").operation->fmt().find("p22: 0.07171314743055555"), std::string::npos);
  auto m = built("misrsom", "+path=0");
  // A tolerance of 0 demands the exact double, since path 0 subtracts nothing.
  EXPECT_NEAR(*m.lam0, 2.25680846126678, 0);
  EXPECT_NE(m.operation->fmt().find("rlm: 0.0"), std::string::npos);
  auto polar = built("som", "+asc_lon=0 +inc_angle=90 +ps_rev=0.07");
  // The cosine of 90 degrees all but vanishes, yet ca must print as 1e-9. The trailing comma keeps
  // a longer decimal from matching.
  EXPECT_NE(polar.operation->fmt().find("ca: 0.000000001,"), std::string::npos) << polar.operation->fmt();
}

TEST(Som, RoundTrips) {
  const std::vector<Coord2> pts = {{0, 0}, {5, 30}, {-10, -40}, {20, 60}, {-3, -70}};
  for (const char* kw : {"som", "misrsom"}) {
    const char* params = kw[0] == 's' ? "+asc_lon=0 +inc_angle=98.2 +ps_rev=0.06866952791666667" : "+path=1";
    auto s = built(kw, params, wgs84());
    for (const Coord2& p : pts) {
      auto xy = s.operation->fwd(Coord2{p.x * kDegToRad, p.y * kDegToRad});
      ASSERT_TRUE(xy.has_value()) << kw << " " << p.x << " " << p.y;
      auto back = s.operation->inv(*xy);
      ASSERT_TRUE(back.has_value());
      // The inverse may answer a whole turn away, such as 6.1087 for -0.1745; remainder folds that
      // difference to 0.
      EXPECT_NEAR(std::remainder(back->x - p.x * kDegToRad, 6.283185307179586), 0, 1e-6) << kw;
      EXPECT_NEAR(back->y, p.y * kDegToRad, 1e-6) << kw;
    }
  }
  auto sphere = built("lsat", "+lsat=5 +path=20", unit_sphere());
  auto xy = sphere.operation->fwd(Coord2{0.1, 0.4});
  ASSERT_TRUE(xy.has_value());
  auto back = sphere.operation->inv(*xy);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->y, 0.4, 1e-6);
  // Latitudes beyond the pole are clamped.
  auto a = sphere.operation->fwd(Coord2{0.1, 2.0});
  auto b = sphere.operation->fwd(Coord2{0.1, 1.5707963267948966});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->x, b->x);
}

TEST(Sch, ConstructionAndPeg) {
  // Dropping any one of the three peg parameters gives kind 2, unlike the kind 3 of the som
  // family.
  EXPECT_EQ(kind_of(make("sch", "+plon_0=10 +phdg_0=30", wgs84())), 2);
  EXPECT_EQ(kind_of(make("sch", "+plat_0=10 +phdg_0=30", wgs84())), 2);
  EXPECT_EQ(kind_of(make("sch", "+plat_0=10 +plon_0=30", wgs84())), 2);
  auto s = built("sch", "+plat_0=30 +plon_0=-100 +phdg_0=45 +h_0=500", wgs84());
  // The peg point at the peg height is the origin of the system, in all three coordinates.
  const double a = 6378137;
  auto peg = s.operation->fwd3d(Coord3{-100 * kDegToRad, 30 * kDegToRad, 500});
  ASSERT_TRUE(peg.has_value());
  // Planar results are in units of the semi-major axis, so they are scaled to metres here; z is
  // already a height and is compared as it stands.
  EXPECT_NEAR(peg->x * a, 0, 1e-6);
  EXPECT_NEAR(peg->y * a, 0, 1e-6);
  EXPECT_NEAR(peg->z, 0, 1e-6);
}

TEST(Sch, HeightsTravelAndRoundTrip) {
  auto s = built("sch", "+plat_0=30 +plon_0=-100 +phdg_0=45", wgs84());
  const double a = 6378137;
  for (Coord3 p : std::vector<Coord3>{{-100.5, 30.2, 0}, {-99, 29, 1200}, {-101, 31.5, -50}}) {
    auto f = s.operation->fwd3d(Coord3{p.x * kDegToRad, p.y * kDegToRad, p.z});
    ASSERT_TRUE(f.has_value());
    auto b = s.operation->inv3d(*f);
    ASSERT_TRUE(b.has_value());
    // On this ellipsoid 1e-12 radians is about 6 micrometres on the ground.
    EXPECT_NEAR(b->x, p.x * kDegToRad, 1e-12);
    EXPECT_NEAR(b->y, p.y * kDegToRad, 1e-12);
    EXPECT_NEAR(b->z, p.z, 1e-6);
    // The 2-D forms work at height 0.
    auto f2 = s.operation->fwd(Coord2{p.x * kDegToRad, p.y * kDegToRad});
    auto f0 = s.operation->fwd3d(Coord3{p.x * kDegToRad, p.y * kDegToRad, 0});
    EXPECT_EQ(f2->x, f0->x);
    EXPECT_EQ(f2->y, f0->y);
  }
  // The 4-D form carries height through the transformation and time unchanged.
  auto f4 = s.operation->fwd4d(engine::Coord4{-100 * kDegToRad, 30 * kDegToRad, 100, 2020});
  ASSERT_TRUE(f4.has_value());
  EXPECT_NEAR(f4->z, 100, 1e-6);
  EXPECT_EQ(f4->t, 2020);
  (void)a;
}

}  // namespace
}  // namespace meridra::projections::testing
