/*
 * Checks that a unitconvert operation turns its parameters into a horizontal factor, a vertical
 * factor and a pair of time scales, and applies them both ways. The first tests inspect the built
 * state, the reported unit kinds and the rejected parameters; the later ones run coordinates
 * through the forward and inverse calls. A time scale left out counts as modified Julian date when
 * the other one is given, and a time that cannot be converted makes the call itself fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../build_op.hpp"
#include "engine/core/angles.hpp"
#include "transformations/conversions/unit_convert.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using engine::IoUnits;
using testing::build;
using testing::error_kind;
using testing::op;
using testing::state_of;

using engine::kDegToRad;

TEST(UnitConvert, FactorsAndUnitKinds) {
  struct Case {
    const char* params;
    double xy_factor;
    double z_factor;
    IoUnits left;
    IoUnits right;
  };
  // A factor is the input unit over the output unit, with a missing side counted as 1: +xy_out=0.5
  // gives 1 / 0.5 = 2. Plain numbers are accepted as units, even opposite an angle. In these rows
  // just deg and rad set a unit kind; grad, though an angle, is reported as Whatever.
  const Case cases[] = {
      {"", 1.0, 1.0, IoUnits::Whatever, IoUnits::Whatever},
      {"+xy_in=deg +xy_out=rad", kDegToRad, 1.0, IoUnits::Degrees, IoUnits::Radians},
      {"+xy_in=rad +xy_out=deg", 1.0 / kDegToRad, 1.0, IoUnits::Radians, IoUnits::Degrees},
      {"+xy_in=2 +xy_out=deg", 2.0 / kDegToRad, 1.0, IoUnits::Whatever, IoUnits::Degrees},
      {"+xy_in=grad +xy_out=deg", 0.015707963267948967 / kDegToRad, 1.0, IoUnits::Whatever, IoUnits::Degrees},
      {"+xy_in=km +xy_out=us-ft", 1000.0 / (1200.0 / 3937.0), 1.0, IoUnits::Whatever, IoUnits::Whatever},
      {"+xy_in=deg", kDegToRad, 1.0, IoUnits::Degrees, IoUnits::Whatever},
      {"+xy_out=0.5", 2.0, 1.0, IoUnits::Whatever, IoUnits::Whatever},
      {"+z_in=m +z_out=ft", 1.0, 1.0 / 0.3048, IoUnits::Whatever, IoUnits::Whatever},
      {"+z_in=3", 1.0, 3.0, IoUnits::Whatever, IoUnits::Whatever},
      {"+z_in=2 +z_out=m", 1.0, 2.0, IoUnits::Whatever, IoUnits::Whatever},
  };
  for (const Case& c : cases) {
    auto r = build("unitconvert", c.params);
    // Stops the test before r is dereferenced. The state read below comes from r->operation, so r
    // has to outlive s.
    ASSERT_TRUE(r.ok()) << c.params;
    const auto& s = state_of<UnitConvert>(r->operation);
    EXPECT_DOUBLE_EQ(s.xy_factor, c.xy_factor) << c.params;
    EXPECT_DOUBLE_EQ(s.z_factor, c.z_factor) << c.params;
    EXPECT_EQ(r->left, c.left) << c.params;
    EXPECT_EQ(r->right, c.right) << c.params;
  }
}

TEST(UnitConvert, BadUnitsAreIllegalValues) {
  // Kind 3 covers a length mixed with an angle, a zero or non-finite factor, a key without a
  // value, characters left over after a number, and names whose case or spelling differs.
  for (const char* params : {"+xy_in=m +xy_out=deg", "+xy_in=deg +xy_out=ft", "+z_in=m +z_out=rad", "+xy_in=0",
                             "+xy_in", "+xy_out=inf", "+z_in=nan", "+xy_in=Deg", "+xy_in=2x",
                             "+t_in=MJD", "+t_out=decimal_year", "+t_in"}) {
    EXPECT_EQ(error_kind("unitconvert", params), 3) << params;
  }
}

TEST(UnitConvert, ScalesForwardAndInverse) {
  auto u = op("unitconvert", "+xy_in=deg +xy_out=rad +z_in=km +z_out=m");
  const Coord4 out = u->fwd4d({10, 20, 3, 7}).value();
  EXPECT_DOUBLE_EQ(out.x, 10 * kDegToRad);
  EXPECT_DOUBLE_EQ(out.y, 20 * kDegToRad);
  EXPECT_DOUBLE_EQ(out.z, 3000);
  EXPECT_EQ(out.t, 7);  // no time units: t passes
  const Coord4 back = u->inv4d(out).value();
  EXPECT_DOUBLE_EQ(back.x, 10);
  EXPECT_DOUBLE_EQ(back.z, 3);
  EXPECT_DOUBLE_EQ(u->fwd({1, 2}).value().y, 2 * kDegToRad);
  EXPECT_DOUBLE_EQ(u->inv3d({kDegToRad, kDegToRad, 1000}).value().z, 1);
}

TEST(UnitConvert, TimeScales) {
  struct Case {
    const char* params;
    double t_in;
    double t_out;
  };
  // In the last row, half of the leap year 1980 is 183 days after its start at 44239, which gives
  // 44422. That is 178 days, or 178/7 weeks, after week 0 at 44244.
  const Case cases[] = {
      {"+t_in=decimalyear +t_out=mjd", 1859.0, 45},
      {"+t_in=decimalyear +t_out=mjd", 2000.0, 51544},
      {"+t_in=decimalyear +t_out=mjd", 20000.0, 0},
      {"+t_in=mjd +t_out=yyyymmdd", 51544.4, 20000101},
      {"+t_in=yyyymmdd +t_out=mjd", 20001399, 51909},
      {"+t_in=gps_week +t_out=mjd", 0, 44244},
      {"+t_out=yyyymmdd", 51544, 20000101},  // only t_out: the input is a modified Julian date
      {"+t_in=yyyymmdd", 20000101, 51544},   // only t_in: the output is a modified Julian date
      {"+t_in=decimalyear +t_out=gps_week", 1980.5, 178.0 / 7.0},
  };
  for (const Case& c : cases) {
    auto u = op("unitconvert", c.params);
    EXPECT_DOUBLE_EQ(u->fwd4d({1, 2, 3, c.t_in}).value().t, c.t_out) << c.params;
  }
  auto u = op("unitconvert", "+t_in=decimalyear +t_out=gps_week");
  // Week 1042 is day 44244 + 7294 = 51538, which is 359 days after 1999 began at 51179.
  EXPECT_DOUBLE_EQ(u->inv4d({0, 0, 0, 1042}).value().t, 1999.0 + 359.0 / 365.0);  // GPS weeks back to decimal years
}

TEST(UnitConvert, InfiniteTimeInACalendarScaleFails) {
  const double inf = std::numeric_limits<double>::infinity();
  auto u = op("unitconvert", "+t_in=mjd +t_out=decimalyear");
  EXPECT_EQ(u->fwd4d({0, 0, 0, inf}).error().kind(), engine::OpErrorKind::MissingTime);
  EXPECT_EQ(u->inv4d({0, 0, 0, 2000}).value().t, 51544);
  // Here yyyymmdd is the input scale, so the inverse is the direction that has to produce a
  // calendar date and fails on infinity.
  auto w = op("unitconvert", "+t_in=yyyymmdd +t_out=mjd");
  EXPECT_EQ(w->inv4d({0, 0, 0, inf}).error().kind(), engine::OpErrorKind::MissingTime);
}

}  // namespace
}  // namespace meridra::transformations
