// What a projection text computes with: the entries its set-up reads, and whether two compiled steps
// compute the same.
#include "compiler/projection_reading.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/compile.hpp"
#include "compiler/same_computation.hpp"

namespace meridra::engine {
namespace {

std::vector<std::string> keys_of(const std::string& text) {
  OpResult<ProjectionReading> reading = read_projection(text);
  EXPECT_TRUE(reading.ok()) << text << ": " << (reading.ok() ? "" : reading.error().fmt());
  return reading.ok() ? reading->keys : std::vector<std::string>{"<error>"};
}

using Keys = std::vector<std::string>;

TEST(ProjectionReading, KeysTheProjectionComputesWith) {
  struct Case {
    const char* text;
    Keys keys;
  };
  const Case cases[] = {
      // The transverse Mercator reads no lonc and no lat_ts; keys are read as written.
      {"+proj=tmerc +lonc=115 +LAT_0=4 +lat_ts=20 +lat_0=5 +ellps=GRS80", {"lat_0"}},
      // The frame applies the central meridian and false origin to every projection; the Mercator has no
      // latitude of origin, but takes the scale.
      {"+proj=merc +lat_0=30 +lon_0=10 +k=2 +x_0=1 +y_0=2 +ellps=GRS80", {"lon_0", "k", "x_0", "y_0"}},
      // k_0 wins over k, whatever their order.
      {"+proj=tmerc +k=0.5 +k_0=0.9 +ellps=GRS80", {"k_0"}},
      // UTM reads lon_0 for its zone only without one, and fixes its own origin, scale and false origin.
      {"+proj=utm +lon_0=-75 +ellps=GRS80", {"lon_0"}},
      {"+proj=utm +zone=18 +lon_0=-75 +lat_0=10 +k=2 +x_0=3 +south +ellps=GRS80", {"zone", "south"}},
      {"+proj=ups +south +lon_0=10 +k_0=2 +x_0=1 +ellps=GRS80", {"south"}},
      // About a pole with a standard parallel elsewhere, the stereographic ignores its scale.
      {"+proj=stere +lat_0=90 +lat_ts=70 +k_0=2 +ellps=GRS80", {"lat_0", "lat_ts"}},
      {"+proj=stere +lat_0=90 +k_0=2 +ellps=GRS80", {"lat_0", "k_0"}},
      // A latitude of true scale gives the cylindrical equal-area its scale too.
      {"+proj=cea +lat_ts=30 +k_0=2 +ellps=GRS80", {"lat_ts"}},
      {"+proj=cea +k_0=2 +ellps=GRS80", {"k_0"}},
      // The cube's face is chosen by the latitude of origin, whichever value within a face it is.
      {"+proj=qsc +lat_0=30 +ellps=GRS80", {"lat_0"}},
      // The Krovak fixes its cone axis; it reads its own latitude of origin and scale.
      {"+proj=krovak +alpha=30 +lat_0=49 +k=0.9999 +ellps=bessel", {"lat_0", "k"}},
      // The oblique Mercator's centre is lonc; its two-point form is read only without an azimuth.
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53 +lat_1=1 +lon_0=3 +no_rot +ellps=GRS80",
       {"lat_0", "lonc", "alpha", "no_rot"}},
      {"+proj=omerc +lat_0=40 +lat_1=30 +lon_1=-10 +lat_2=55 +lon_2=20 +no_off +ellps=GRS80",
       {"lat_0", "lat_1", "lon_1", "lat_2", "lon_2"}},
      // The first sphere choice counts, and the frame's own flags and vertical offset.
      {"+proj=tmerc +R_A +R_V +over +z_0=1 +geoc +ellps=GRS80", {"R_A", "over", "z_0", "geoc"}},
      // A scale of 1e-320 is a scale, and one of 1e308 too.
      {"+proj=stere +lat_0=45 +k=1e-320 +ellps=GRS80", {"lat_0", "k"}},
      {"+proj=stere +k_0=1e308 +ellps=GRS80", {"k_0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.text), c.keys) << c.text;
}

TEST(ProjectionReading, FixedValuesAndFailures) {
  OpResult<ProjectionReading> ups = read_projection("+proj=ups +south +ellps=GRS80");
  ASSERT_TRUE(ups.ok());
  const ProjectionTrace& t = ups->trace;
  EXPECT_TRUE(t.lam0_fixed && t.phi0_fixed && t.k0_fixed && t.x0_fixed && t.y0_fixed);
  EXPECT_DOUBLE_EQ(ups->step.phi0, -1.5707963267948966);
  EXPECT_DOUBLE_EQ(ups->step.k0, 0.994);
  EXPECT_DOUBLE_EQ(ups->step.x0, 2000000);
  EXPECT_FALSE(read_projection("+proj=tmerc +ellps=GRS80")->trace.lam0_fixed);
  EXPECT_EQ(read_projection("+proj=cart +ellps=GRS80").error().kind(), OpErrorKind::InvalidOp);
  EXPECT_EQ(read_projection("+proj=utm +zone=61 +ellps=GRS80").error().kind(), OpErrorKind::IllegalArgValue);
}

// Which values the frame hands the constructor it reads, asking whether the text gives one included: the
// Krovak takes its own defaults for an origin and scale not given, and the false origin into its own maths.
TEST(ProjectionReading, FrameValuesTheConstructorReads) {
  struct Case {
    const char* text;
    bool phi0, k0, lam0, x0, y0;
  };
  const Case cases[] = {
      {"+proj=krovak +ellps=bessel", true, true, true, true, true},
      {"+proj=krovak +lat_0=49.5 +k=0.9999 +lon_0=24.8 +ellps=bessel", true, true, true, true, true},
      {"+proj=tmerc +lat_0=49 +lon_0=-2 +x_0=400000 +ellps=airy", true, true, false, false, false},
      {"+proj=merc +lat_0=30 +ellps=GRS80", false, true, false, false, false},
      {"+proj=utm +zone=32 +ellps=GRS80", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    OpResult<ProjectionReading> reading = read_projection(c.text);
    ASSERT_TRUE(reading.ok()) << c.text;
    const ProjectionTrace& t = reading->trace;
    EXPECT_EQ(t.phi0_read, c.phi0) << c.text;
    EXPECT_EQ(t.k0_read, c.k0) << c.text;
    EXPECT_EQ(t.lam0_read, c.lam0) << c.text;
    EXPECT_EQ(t.x0_read, c.x0) << c.text;
    EXPECT_EQ(t.y0_read, c.y0) << c.text;
  }
}

TEST(SameComputation, NumbersToTheirRoundingAndNamesAside) {
  const auto step = [](const char* text) {
    OpResult<Pj> pj = operation_from_proj_string(text);
    EXPECT_TRUE(pj.ok()) << text;
    return std::move(pj).value();
  };
  const Pj nine = step("+proj=tmerc +lon_0=9 +ellps=GRS80");
  // 9 degrees through a WKT text in grads and back.
  EXPECT_TRUE(same_computation(nine, step("+proj=tmerc +lon_0=9.000000000000002 +ellps=GRS80")));
  EXPECT_FALSE(same_computation(nine, step("+proj=tmerc +lon_0=9.0000001 +ellps=GRS80")));
  EXPECT_FALSE(same_computation(nine, step("+proj=tmerc +lon_0=9 +approx +ellps=GRS80")));
  EXPECT_FALSE(same_computation(nine, step("+proj=tmerc +lon_0=9 +over +ellps=GRS80")));
  EXPECT_FALSE(same_computation(nine, step("+proj=tmerc +lon_0=9 +ellps=GRS80 +units=ft")));
  // UPS is the polar stereographic it fixes, under another name.
  EXPECT_TRUE(same_computation(step("+proj=ups +south +ellps=GRS80"),
                               step("+proj=stere +lat_0=-90 +k_0=0.994 +x_0=2000000 +y_0=2000000 +ellps=GRS80")));
  EXPECT_FALSE(same_computation(step("+proj=ups +ellps=GRS80"), step("+proj=ups +south +ellps=GRS80")));
  // A pipeline compares step by step.
  const Pj south_west = step("+proj=tmerc +axis=wsu +ellps=GRS80");
  EXPECT_TRUE(same_computation(south_west, step("+proj=tmerc +axis=wsu +ellps=GRS80")));
  EXPECT_FALSE(same_computation(south_west, step("+proj=tmerc +axis=nwu +ellps=GRS80")));
  EXPECT_FALSE(same_computation(south_west, nine));
}

}  // namespace
}  // namespace meridra::engine
