/*
 * Turns operation text into something a projection test can run, and reports what goes wrong to
 * the running test. Geographic points go in and out in degrees, while planar points are in the
 * step's own output units. compile feeds the two expectation functions, which push points through
 * step_fwd_deg and step_inv_deg and compare the results; build keeps the bare operation beside a
 * compiled step. Errors travel as results until make, compile or an expectation function turns
 * them into test failures.
 */
#include "projection_harness.hpp"

#include <cmath>

#include "compiler/compile.hpp"
#include "engine/core/param_list.hpp"
#include "compiler/init_ellipsoid.hpp"
#include "compiler/tokenizer.hpp"
#include "projections/registry.hpp"

namespace meridra::projections::testing {

engine::OpResult<engine::Coord2> Projector::fwd_deg(double lon, double lat) const {
  return step_fwd_deg(*step, lon, lat);
}

engine::OpResult<engine::Coord2> Projector::inv_deg(double x, double y) const { return step_inv_deg(*step, x, y); }

engine::OpResult<Projector> build(const std::string& text) {
  const engine::ParamList params = engine::tokenize_proj_string(text);
  MERIDRA_TRY(engine::Ellipsoid ellipsoid, engine::init_ellipsoid(params));
  // The context as the step frame makes it: its values, and whether the text gives each.
  const engine::ProjectionContext ctx = engine::ProjectionContext::from_params(ellipsoid, params);
  MERIDRA_TRY(engine::OperationSetup setup, projection_by_name(params.get_str("proj").value_or(""), ctx));
  // The text is compiled afresh here, not from the setup above: op and state read that setup,
  // while fwd_deg and inv_deg run this step.
  MERIDRA_TRY(engine::Pj step, engine::operation_from_proj_string(text));
  return Projector{std::move(setup), ellipsoid, std::make_shared<const engine::Pj>(std::move(step))};
}

std::optional<Projector> make(const std::string& text) {
  auto p = build(text);
  if (!p.ok()) {
    // The failure is non-fatal, so the caller carries on and has to test the optional before using
    // it.
    ADD_FAILURE() << text << ": " << p.error().fmt();
    return std::nullopt;
  }
  return std::move(p).value();
}

int build_error_kind(const std::string& text) { return error_kind(build(text)); }

std::optional<engine::Pj> compile(const std::string& text) {
  auto pj = engine::operation_from_proj_string(text);
  if (!pj.ok()) {
    ADD_FAILURE() << text << ": " << pj.error().fmt();
    return std::nullopt;
  }
  return std::move(pj).value();
}

engine::OpResult<engine::Coord2> step_fwd_deg(const engine::Pj& pj, double lon, double lat) {
  MERIDRA_TRY(engine::Coord4 r, engine::apply_operation(pj, engine::Direction::Forward,
                                                        engine::Coord4{lon * kDegToRad, lat * kDegToRad, 0, 0}));
  return engine::Coord2{r.x, r.y};
}

engine::OpResult<engine::Coord2> step_inv_deg(const engine::Pj& pj, double x, double y) {
  MERIDRA_TRY(engine::Coord4 r, engine::apply_operation(pj, engine::Direction::Inverse, engine::Coord4{x, y, 0, 0}));
  return engine::Coord2{r.x / kDegToRad, r.y / kDegToRad};
}

// With the default 12 steps the grid has 13 by 13 points, edges included. steps must be at least
// 1, since 0 would divide zero by zero. The walk ends after five failures, so a broken projection
// does not flood the log.
void expect_round_trip(const std::string& text, const GridDomain& d, double tol_deg, double tol_m) {
  auto pj = compile(text);
  if (!pj) return;
  int failures = 0;
  for (int i = 0; i <= d.steps && failures < 5; ++i) {
    for (int j = 0; j <= d.steps && failures < 5; ++j) {
      const double lon = d.lon_min + (d.lon_max - d.lon_min) * i / d.steps;
      const double lat = d.lat_min + (d.lat_max - d.lat_min) * j / d.steps;
      auto xy = step_fwd_deg(*pj, lon, lat);
      if (!xy.ok()) {
        ADD_FAILURE() << text << " forward (" << lon << ", " << lat << "): " << xy.error().fmt();
        ++failures;
        continue;
      }
      auto lp = step_inv_deg(*pj, xy->x, xy->y);
      if (!lp.ok()) {
        ADD_FAILURE() << text << " inverse of (" << lon << ", " << lat << "): " << lp.error().fmt();
        ++failures;
        continue;
      }
      auto xy2 = step_fwd_deg(*pj, lp->x, lp->y);
      // Longitudes compare modulo a turn; at a pole every longitude is the same point.
      const double dlon = std::remainder(lp->x - lon, 360.0);
      // A point at 180 that returns as -180 differs by -360, which the remainder reduces to 0.
      const bool lon_ok = std::fabs(dlon) <= tol_deg || std::fabs(std::fabs(lat) - 90) < 1e-12;
      // xy2.ok() has to be tested before xy2 is read. The second forward still checks the planar
      // point at a pole, where the longitude test is waived.
      const bool ok = lon_ok && std::fabs(lp->y - lat) <= tol_deg && xy2.ok() &&
                      std::fabs(xy2->x - xy->x) <= tol_m && std::fabs(xy2->y - xy->y) <= tol_m;
      if (!ok) {
        ADD_FAILURE() << text << " round trip of (" << lon << ", " << lat << ") gave (" << lp->x << ", "
                      << lp->y << "), off by " << (lp->x - lon) << ", " << (lp->y - lat);
        ++failures;
      }
    }
  }
}

void expect_forward(const std::string& text, double lon, double lat, double x, double y, double tol,
                    bool check_inverse) {
  auto pj = compile(text);
  if (!pj) return;
  auto xy = step_fwd_deg(*pj, lon, lat);
  ASSERT_TRUE(xy.ok()) << text << ": " << xy.error().fmt();
  EXPECT_NEAR(xy->x, x, tol) << text;
  EXPECT_NEAR(xy->y, y, tol) << text;
  if (!check_inverse) return;
  // The inverse starts from the given x and y, not the computed ones, so a forward error cannot
  // cancel out in it.
  auto lp = step_inv_deg(*pj, x, y);
  ASSERT_TRUE(lp.ok()) << text << ": " << lp.error().fmt();
  // The published metres carry 5 mm of rounding: about 5e-8 degrees.
  EXPECT_NEAR(lp->x, lon, 1e-7) << text;
  EXPECT_NEAR(lp->y, lat, 1e-7) << text;
}

}  // namespace meridra::projections::testing
