// New Zealand map grid and Gauss-Schreiber transverse Mercator.
#include <cmath>
#include <limits>

#include "engine/core/angles.hpp"
#include "projection_harness.hpp"
#include "projections/nzmg.hpp"

namespace meridra::projections::testing {
namespace {

using engine::kPi;

TEST(NewZealandMapGrid, BuiltInOriginOnAnyEllipsoid) {
  // The step's own origin parameters are replaced by the grid's.
  for (const char* text : {"+proj=nzmg +ellps=intl", "+proj=nzmg +lon_0=10 +lat_0=10 +x_0=1 +y_0=2 +ellps=intl",
                           "+proj=nzmg +ellps=WGS84"}) {
    auto p = make(text);
    ASSERT_TRUE(p) << text;
    EXPECT_FALSE(p->setup.k0.has_value());
    auto o = p->fwd_deg(173, -41);
    EXPECT_NEAR(o->x, 2510000, 1e-6) << text;
    EXPECT_NEAR(o->y, 6023150, 1e-6) << text;
    // The same point gives the same grid metres whatever the ellipsoid.
    auto q = p->fwd_deg(174.776, -41.289);
    EXPECT_NEAR(q->x, make("+proj=nzmg +ellps=intl")->fwd_deg(174.776, -41.289)->x, 1e-6) << text;
  }
}

TEST(NewZealandMapGrid, InverseSeriesAndFailures) {
  auto p = make("+proj=nzmg +ellps=intl");
  // Forward and inverse are separate truncated series: they agree to well below a millimetre on land.
  for (double lon : {166.5, 170.0, 174.8, 178.5}) {
    for (double lat : {-47.0, -44.0, -41.0, -37.0, -34.5}) {
      auto xy = p->fwd_deg(lon, lat);
      auto lp = p->inv_deg(xy->x, xy->y);
      ASSERT_TRUE(lp.ok());
      auto again = p->fwd_deg(lp->x, lp->y);
      EXPECT_NEAR(again->x, xy->x, 1e-3);
      EXPECT_NEAR(again->y, xy->y, 1e-3);
      EXPECT_NEAR(lp->x, lon, 1e-8);
      EXPECT_NEAR(lp->y, lat, 1e-8);
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(error_kind(p->inv(nan, 0)), 13);
}

TEST(GaussSchreiber, SphereReducesToTransverseMercator) {
  const Gstmerc eq = state_of<Gstmerc>("+proj=gstmerc +ellps=GRS80");
  EXPECT_DOUBLE_EQ(eq.n1, 1 / std::sqrt(1 - 0.006694380022900787));
  EXPECT_EQ(eq.ys, 0);
  const Gstmerc sphere = state_of<Gstmerc>("+proj=gstmerc +lat_0=30 +k_0=0.9996 +R=1");
  EXPECT_EQ(sphere.n1, 1);
  EXPECT_EQ(sphere.c, 0);
  EXPECT_EQ(sphere.n2, 0.9996);
  EXPECT_DOUBLE_EQ(sphere.ys, -0.9996 * 30 * kDegToRad);
  auto gs = make("+proj=gstmerc +lat_0=30 +k_0=0.9996 +R=6371000");
  auto tm = make("+proj=tmerc +lat_0=30 +k_0=0.9996 +R=6371000");
  ASSERT_TRUE(gs && tm);
  for (double lon : {-20.0, 0.0, 15.0}) {
    for (double lat : {-10.0, 30.0, 70.0}) {
      auto a = gs->fwd_deg(lon, lat);
      auto b = tm->fwd_deg(lon, lat);
      EXPECT_NEAR(a->x, b->x, 1e-6);
      EXPECT_NEAR(a->y, b->y, 1e-6);
    }
  }
  // The inverse takes the two-argument arctangent: a northing beyond the pole (cos Y < 0) comes back
  // with a longitude beyond 90 degrees.
  auto unit = make("+proj=gstmerc +lat_0=30 +k_0=0.9996 +R=1");
  auto lp = unit->inv(0.1, 0.9996 * 2.0 + sphere.ys);
  ASSERT_TRUE(lp.ok());
  EXPECT_GT(std::fabs(lp->x), kPi / 2);
}

}  // namespace
}  // namespace meridra::projections::testing
