/*
 * Checks how the text parameters of one operation become the fields of a Pj, and how bad values
 * are refused. Most cases go through a helper that tokenises the text, pairs it with a named
 * ellipsoid and returns either a Pj or an error, so they read fields without transforming a point.
 * The last test builds whole operations from proj strings and runs them forward, which shows the
 * stored units, prime meridian and wrap centre taking effect on coordinates.
 */
#include "compiler/step_setup.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "compiler/compile.hpp"
#include "compiler/step_factors.hpp"
#include "compiler/tokenizer.hpp"

namespace meridra::engine {
namespace {

// Returns the result unopened, so that a test can either dereference it for the Pj or ask it for
// the error. The file map stays empty, as these cases need no grid files.
OpResult<Pj> setup(const char* keyword, const char* params, const char* ellps = "GRS80") {
  FileMap files;
  return init_common_params(keyword, tokenize_proj_string(params), *Ellipsoid::named(ellps), files);
}

TEST(StepSetup, CommonParameterDefaultsAndValues) {
  Pj pj = *setup("tmerc", "");
  EXPECT_EQ(pj.lam0, 0);
  EXPECT_EQ(pj.phi0, 0);
  EXPECT_EQ(pj.x0, 0);
  EXPECT_EQ(pj.z0, 0);
  EXPECT_EQ(pj.k0, 1);
  EXPECT_EQ(pj.to_meter, 1);
  EXPECT_EQ(pj.vto_meter, 1);
  EXPECT_EQ(pj.from_greenwich, 0);
  EXPECT_FALSE(pj.over);
  EXPECT_FALSE(pj.geoc);
  EXPECT_FALSE(pj.lon_wrap_center.has_value());
  EXPECT_EQ(factors_eccentricity(pj, ParamList()), pj.ellipsoid.es);
  EXPECT_EQ(pj.op_name, "tmerc");
  EXPECT_EQ(pj.left, IoUnits::Radians);
  EXPECT_EQ(pj.right, IoUnits::Classic);
  EXPECT_FALSE(pj.bypass_prepare_finalize);
  EXPECT_NE(pj.companion, nullptr);
  EXPECT_EQ(checked_companion(pj), nullptr);  // the ellipsoidal companion has no forward to check

  EXPECT_EQ(setup("tmerc", "+k=0.5")->k0, 0.5);
  EXPECT_EQ(setup("tmerc", "+k_0=0.9 +k=0.5")->k0, 0.9);
  Pj ft = *setup("tmerc", "+units=us-ft");
  EXPECT_EQ(ft.to_meter, 0.3048006096012192);
  EXPECT_EQ(ft.fr_meter, 1 / 0.3048006096012192);
  EXPECT_EQ(ft.vto_meter, 1);
  EXPECT_NEAR(setup("tmerc", "+to_meter=1/3")->to_meter, 1.0 / 3, 1e-16);
  // The tokenizer drops the blank after "=", and the number is then read up to the "x", giving
  // 2.5. A value with no leading number, such as "x", is an error instead.
  EXPECT_EQ(setup("tmerc", "+to_meter= 2.5x")->to_meter, 2.5);
  // A bare to_meter carries no value, so it does not hide units and the foot decides.
  EXPECT_EQ(setup("tmerc", "+to_meter +units=ft")->to_meter, 0.3048);
  EXPECT_EQ(setup("tmerc", "+vunits=km")->vto_meter, 1000);
  EXPECT_EQ(setup("tmerc", "+over=false")->over, false);
  // The words for false are matched by case: "false" turns the flag off, while "FALSE" and "no"
  // count as set.
  EXPECT_EQ(setup("tmerc", "+over=FALSE")->over, true);
  EXPECT_EQ(setup("tmerc", "+over=no")->over, true);
  EXPECT_EQ(setup("tmerc", "+over")->over, true);
  EXPECT_EQ(setup("tmerc", "+geoc=f")->geoc, false);
  // Present without a value means a centre of 0, which differs from the absent parameter, where
  // the optional stays empty.
  EXPECT_EQ(setup("tmerc", "+lon_wrap")->lon_wrap_center, 0.0);
  EXPECT_NEAR(*setup("tmerc", "+lon_wrap=180")->lon_wrap_center, M_PI, 1e-15);
  EXPECT_NEAR(setup("tmerc", "+pm=paris")->from_greenwich, 0.040792344332, 1e-12);
  EXPECT_NEAR(setup("tmerc", "+pm=2.5")->from_greenwich, 2.5 * M_PI / 180, 1e-15);
  EXPECT_NEAR(setup("tmerc", "+lon_0=10 +lat_0=1 +x_0=5 +y_0=6 +z_0=7")->lam0, 10 * M_PI / 180, 1e-15);
}

TEST(StepSetup, IllegalCommonParametersAreKind3) {
  // Bare units and pm are errors, unlike bare to_meter or lon_wrap. Unit names depend on case, so
  // "FT" fails where "ft" is known.
  for (const char* params : {"+to_meter=0", "+to_meter=-1", "+to_meter=x", "+to_meter=1/", "+to_meter=1/0",
                             "+vto_meter=0", "+lon_wrap=3600", "+lon_wrap=abc", "+lon_wrap=inf",
                             "+units=furlong", "+units", "+vunits=FT", "+pm=nowhere", "+pm"}) {
    auto r = setup("tmerc", params);
    ASSERT_FALSE(r.ok()) << params;
    EXPECT_EQ(r.error().kind(), OpErrorKind::IllegalArgValue) << params;
  }
  // Checked before the operation is built, even for an unknown keyword.
  EXPECT_EQ(setup("nosuch", "+to_meter=0").error().kind(), OpErrorKind::IllegalArgValue);
  EXPECT_EQ(setup("nosuch", "").error(), OpError(OpErrorKind::InvalidOp, "unknown projection or operation \"nosuch\""));
  EXPECT_EQ(setup("", "").error().kind(), OpErrorKind::InvalidOp);
}

TEST(StepSetup, ProjectionOverridesAndSphericalFactors) {
  // The false origin given in the text is dropped for latlong, whose output stays in radians.
  Pj latlong = *setup("latlong", "+x_0=5 +y_0=6");
  EXPECT_TRUE(latlong.is_latlong);
  EXPECT_EQ(latlong.x0, 0);
  EXPECT_EQ(latlong.y0, 0);
  EXPECT_EQ(latlong.left, IoUnits::Radians);
  EXPECT_EQ(latlong.right, IoUnits::Radians);
  // The identity ignores the ellipsoid's shape: compared with its spherical twin, factors come from the sphere.
  EXPECT_EQ(factors_eccentricity(latlong, tokenize_proj_string("+x_0=5 +y_0=6")), 0);
  EXPECT_EQ(factors_eccentricity(*setup("tmerc", "", "sphere"), ParamList()), 0);
  // Formulas that use the eccentricity, and operations that are not projections, keep the ellipsoid's es.
  Pj merc = *setup("merc", "+lat_ts=30");
  EXPECT_EQ(factors_eccentricity(merc, tokenize_proj_string("+lat_ts=30")), merc.ellipsoid.es);
  Pj helmert = *setup("helmert", "+x=1");
  EXPECT_EQ(factors_eccentricity(helmert, tokenize_proj_string("+x=1")), helmert.ellipsoid.es);

  // The zone fixes the whole grid and overrides the other parameters: 33 * 6 - 183 gives a central
  // meridian of 15 degrees, not the 1 given by lon_0.
  Pj utm = *setup("utm", "+zone=33 +lon_0=1 +lat_0=1 +k_0=2 +x_0=1 +y_0=1");
  EXPECT_NEAR(utm.lam0, 15 * M_PI / 180, 1e-15);
  EXPECT_EQ(utm.k0, 0.9996);
  EXPECT_EQ(utm.x0, 500000);
  EXPECT_EQ(utm.y0, 0);
  EXPECT_EQ(utm.phi0, 0);
  EXPECT_EQ(utm.companion, nullptr);
  // Keywords must match exactly: other case, a trailing blank or a mere prefix is refused.
  for (const char* kw : {"LatLong", "tmerc ", "tm"}) EXPECT_EQ(setup(kw, "").error().kind(), OpErrorKind::InvalidOp);
}

TEST(StepSetup, UnitsPrimeMeridianAndWrapApplyWhenRunning) {
  Pj pj = *operation_from_proj_string("+proj=utm +zone=32 +units=km +ellps=GRS80");
  // Longitude 9 is the central meridian of zone 32, so x is the false easting alone, 500000 m or
  // 500 km.
  Coord4 r = *pj.apply_fwd(Coord4{9 * M_PI / 180, 52 * M_PI / 180, 0, 0});
  EXPECT_NEAR(r.x, 500, 1e-9);
  EXPECT_NEAR(r.y, 5761.0382124665, 1e-7);
  Pj pm = *operation_from_proj_string("+proj=tmerc +pm=paris +ellps=GRS80");
  EXPECT_NEAR(pm.apply_fwd(Coord4{0.040792344332, 0.5, 0, 0})->x, 0, 1e-3);
  Pj wrap = *operation_from_proj_string("+proj=latlong +lon_wrap=180");
  // Wrapping around 180 degrees gives a range from 0 to 2 pi, so -3 moves up by one full turn.
  EXPECT_NEAR(wrap.apply_fwd(Coord4{-3, 0.1, 0, 0})->x, 2 * M_PI - 3, 1e-15);
}

}  // namespace
}  // namespace meridra::engine
