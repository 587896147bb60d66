/*
 * Compiles PROJ strings into operations and checks them end to end. In the pipelines a leading
 * step turns degrees into radians, so inputs and inverse results are in degrees while the later
 * steps receive radians. Known points fix the forward direction, and the round trips check that
 * the inverse undoes the steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/compile.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;

// The trailing space separates this step from the one appended after it.
constexpr const char* kDeg = "+step +proj=unitconvert +xy_in=deg +xy_out=rad ";

TEST(Pipelines, DegreesThroughCartesian) {
  auto pj = engine::operation_from_proj_string(std::string("+proj=pipeline ") + kDeg + "+step +proj=cart +ellps=GRS80");
  ASSERT_TRUE(pj.ok()) << pj.error().fmt();
  // On the equator at longitude 0, x is the semi-major axis; at the pole below, z is the
  // semi-minor axis.
  const Coord4 out = pj->apply_fwd({0, 0, 0, 0}).value();
  EXPECT_NEAR(out.x, 6378137, 1e-9);
  EXPECT_NEAR(out.y, 0, 1e-9);
  const Coord4 north = pj->apply_fwd({0, 90, 0, 0}).value();
  EXPECT_NEAR(north.z, 6356752.314140356, 1e-6);
}

TEST(Pipelines, RoundTrips) {
  struct Case {
    const char* steps;
    Coord4 in;
    double tol;
  };
  const Case cases[] = {
      {"+step +proj=cart +ellps=GRS80 +step +proj=helmert +x=-87 +y=-98 +z=-121 +rx=0.1 +ry=0.2 +rz=0.3 +s=1.5 "
       "+convention=coordinate_frame +exact +step +inv +proj=cart +ellps=intl",
       {12.5, 48.25, 300, 2000}, 1e-9},
      {"+step +proj=molodensky +ellps=clrk66 +dx=-8 +dy=160 +dz=176 +da=-69.4 +df=-0.0000372", {-75, 40, 10, 0}, 1e-6},
      {"+step +proj=axisswap +order=2,1 +step +proj=geogoffset +dlon=10 +dlat=-5 +dh=3", {10, 20, 30, 0}, 1e-12},
      {"+step +proj=vertoffset +lat_0=45 +lon_0=10 +dh=2 +slope_lat=0.5 +slope_lon=0.2 +ellps=GRS80",
       {10.2, 45.1, 100, 0}, 1e-9},
      {"+step +proj=cart +ellps=WGS84 +step +proj=topocentric +lon_0=5 +lat_0=52 +h_0=10 +ellps=WGS84",
       {5.01, 52.02, 40, 0}, 1e-9},
      {"+step +proj=geoc +ellps=GRS80", {20, 33, 0, 0}, 1e-12},
  };
  for (const Case& c : cases) {
    auto pj = engine::operation_from_proj_string(std::string("+proj=pipeline ") + kDeg + c.steps);
    ASSERT_TRUE(pj.ok()) << c.steps << ": " << pj.error().fmt();
    const Coord4 out = pj->apply_fwd(c.in).value();
    // A pipeline that handed its input back untouched both ways would pass the round trip, so a
    // change is required first.
    EXPECT_FALSE(out == c.in) << c.steps;
    const Coord4 back = pj->apply_inv(out).value();
    EXPECT_NEAR(back.x, c.in.x, c.tol) << c.steps;
    EXPECT_NEAR(back.y, c.in.y, c.tol) << c.steps;
    // Height is in metres while x and y are in degrees, hence the looser bound: a tolerance of
    // 1e-9 allows 1e-3 m here.
    EXPECT_NEAR(back.z, c.in.z, c.tol * 1e6) << c.steps;
  }
}

TEST(Pipelines, TimeUnitsOfAStep) {
  // A single step compiles without the +proj=pipeline wrapper.
  auto pj = engine::operation_from_proj_string("+proj=unitconvert +t_in=decimalyear +t_out=yyyymmdd");
  ASSERT_TRUE(pj.ok()) << pj.error().fmt();
  EXPECT_EQ(pj->apply_fwd({1, 2, 3, 2000.0}).value().t, 20000101);
  EXPECT_EQ(pj->apply_inv({1, 2, 3, 20000101}).value().t, 2000.0);
}

}  // namespace
}  // namespace meridra::transformations
