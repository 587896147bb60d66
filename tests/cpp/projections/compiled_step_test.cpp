// The projections as the engine runs them: compiled from operation text, with the step frame applying
// central meridian, semi-major axis, false origin and the constructors' overrides.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compiler/compile.hpp"
#include "engine/core/pj.hpp"
#include "engine/geodesic/geodesic.hpp"
#include "support.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord4;

engine::Pj compile(const std::string& text) {
  auto r = engine::operation_from_proj_string(text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().fmt());
  return r ? std::move(*r) : engine::Pj{};
}

// The azimuthal equidistant projection in metres: the distance from the false origin is the geodesic
// distance on WGS84 and the inverse returns the point.
TEST(CompiledStep, AeqdIsGeodesicInMetres) {
  engine::Pj pj = compile("+proj=aeqd +lat_0=52 +lon_0=5 +x_0=1000 +y_0=2000 +ellps=WGS84");
  engine::Geodesic g(6378137, 1 / 298.257223563);
  for (auto [lon, lat] : {std::pair{-74.0, 40.7}, {139.7, 35.7}, {18.4, -33.9}}) {
    auto xy = pj.apply_fwd(Coord4{lon * kDegToRad, lat * kDegToRad, 0, 0});
    ASSERT_TRUE(xy.has_value()) << xy.error().fmt();
    EXPECT_NEAR(std::hypot(xy->x - 1000, xy->y - 2000), g.inverse(52, 5, lat, lon).s12, 1e-6);
    auto back = pj.apply_inv(*xy);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back->x, lon * kDegToRad, 1e-14);
    EXPECT_NEAR(back->y, lat * kDegToRad, 1e-14);
  }
}

// Keywords with their own origin replace the user's: the modified stereographics and two-point
// equidistant (central meridian halfway between its points).
TEST(CompiledStep, OverridesReplaceUserOrigin) {
  engine::Pj mil = compile("+proj=mil_os +lon_0=0 +lat_0=0 +R=6370997");
  auto o = mil.apply_fwd(Coord4{20 * kDegToRad, 18 * kDegToRad, 0, 0});
  ASSERT_TRUE(o.has_value()) << o.error().fmt();
  EXPECT_NEAR(o->x, 0, 1e-6);
  EXPECT_NEAR(o->y, 0, 1e-6);
  engine::Pj tp = compile("+proj=tpeqd +lat_1=10 +lon_1=-20 +lat_2=10 +lon_2=60 +lon_0=100 +R=1");
  auto mid = tp.apply_fwd(Coord4{20 * kDegToRad, 10 * kDegToRad, 0, 0});
  ASSERT_TRUE(mid.has_value());
  EXPECT_NEAR(mid->x, 0, 1e-12);  // on the perpendicular bisector of the two points
}

// The cross-track system carries heights through the 3-D and 4-D forms.
TEST(CompiledStep, SchKeepsHeights) {
  engine::Pj pj = compile("+proj=sch +plat_0=30 +plon_0=-100 +phdg_0=45 +h_0=100 +ellps=WGS84");
  auto r = pj.apply_fwd(Coord4{-100 * kDegToRad, 30 * kDegToRad, 100, 7});
  ASSERT_TRUE(r.has_value()) << r.error().fmt();
  EXPECT_NEAR(r->x, 0, 1e-6);
  EXPECT_NEAR(r->y, 0, 1e-6);
  EXPECT_NEAR(r->z, 0, 1e-6);
  EXPECT_EQ(r->t, 7);
  auto q = pj.apply_fwd(Coord4{-99.9 * kDegToRad, 30.1 * kDegToRad, 250, 7});
  ASSERT_TRUE(q.has_value());
  auto back = pj.apply_inv(*q);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->z, 250, 1e-6);
  EXPECT_NEAR(back->x, -99.9 * kDegToRad, 1e-12);
}

// An ob_tran around "latlong" passes rotated angles through without scaling.
TEST(CompiledStep, ObTranAroundLatlongGivesAngles) {
  engine::Pj pj = compile("+proj=ob_tran +o_proj=latlong +o_lat_p=90 +o_lon_p=30 +R=6370997");
  auto r = pj.apply_fwd(Coord4{10 * kDegToRad, 20 * kDegToRad, 0, 0});
  ASSERT_TRUE(r.has_value()) << r.error().fmt();
  EXPECT_NEAR(r->x, 40 * kDegToRad, 1e-14);
  EXPECT_NEAR(r->y, 20 * kDegToRad, 1e-14);
}

}  // namespace
}  // namespace meridra::projections::testing
