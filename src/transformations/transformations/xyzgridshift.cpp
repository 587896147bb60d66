/*
 * Moves cartesian points by offsets looked up at their geodetic position. The grid is indexed by
 * positions on one side: the direction starting there samples once, the other knows only the
 * result's side and calls iterate to find the position. Both go through shift_at, which applies
 * the multiplier.
 */
#include "transformations/transformations/xyzgridshift.hpp"

#include "engine/core/debug_text.hpp"
#include "transformations/transformations/cartesian_grid.hpp"

namespace meridra::transformations {

using engine::Coord3;
using engine::OpErrorKind;

std::string XyzGridShift::fmt() const {
  return engine::DebugText("XyzGridShift")
      .raw("grid", grid.debug())
      .raw("ell", ell.fmt())
      .field("grid_ref_is_input", grid_ref_is_input)
      .field("multiplier", multiplier)
      .str();
}

engine::OpResult<Coord3> XyzGridShift::shift_at(Coord3 p) const {
  MERIDRA_TRY(const GeodeticSample s, sample_at_cartesian(grid, ell, p));
  if (s.values.size() < 3) return common::Err{engine::OpError{OpErrorKind::OutsideGrid}};
  return Coord3{s.values[0] * multiplier, s.values[1] * multiplier, s.values[2] * multiplier};
}

// Solves R = P + sign x shift_at(R) by fixed-point iteration from R = P.
engine::OpResult<Coord3> XyzGridShift::iterate(Coord3 p, double sign) const {
  Coord3 est = p;
  Coord3 next = p;
  for (int i = 0; i < 10; ++i) {
    // A failed sample at any estimate ends the whole solve with that error.
    MERIDRA_TRY(const Coord3 d, shift_at(est));
    // Each round starts again from p, so offsets replace one another and do not add up.
    next = Coord3{p.x + sign * d.x, p.y + sign * d.y, p.z + sign * d.z};
    const double dx = est.x - next.x, dy = est.y - next.y, dz = est.z - next.z;
    // The distance is compared squared: the loop stops once a step is shorter than 1e-5.
    if (dx * dx + dy * dy + dz * dz < 1e-10) return next;
    est = next;
  }
  // After ten rounds the last estimate is returned as a success, even if the steps are still
  // longer.
  return next;
}

engine::OpResult<Coord3> XyzGridShift::fwd3d(Coord3 c) const {
  if (!grid_ref_is_input) return iterate(c, 1.0);
  MERIDRA_TRY(const Coord3 d, shift_at(c));
  return Coord3{c.x + d.x, c.y + d.y, c.z + d.z};
}

engine::OpResult<Coord3> XyzGridShift::inv3d(Coord3 c) const {
  // Forward gave c = R + shift(R), so R = c - shift(R), hence the sign -1.
  if (grid_ref_is_input) return iterate(c, -1.0);
  MERIDRA_TRY(const Coord3 d, shift_at(c));
  return Coord3{c.x - d.x, c.y - d.y, c.z - d.z};
}

SetupResult make_xyzgridshift(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  if (!p.has("grids")) return op_error(OpErrorKind::MissingParam);
  XyzGridShift op;
  if (p.has("grid_ref")) {
    const std::string ref = p.get_str("grid_ref").value_or("");
    if (ref == "output_crs") {
      op.grid_ref_is_input = false;
    } else if (ref != "input_crs") {
      return op_error(OpErrorKind::IllegalArgValue);
    }
  }
  op.multiplier = p.get_f64("multiplier").value_or(1.0);
  MERIDRA_TRY(CartesianGrid loaded, load_cartesian_grid(ctx, false));
  const auto& bands = loaded.grid.bands;
  if (bands.size() < 3) return op_error(OpErrorKind::IllegalArgValue);
  const grids::BandUnit u = bands[0].semantics.unit;
  // Angular offsets cannot be added to X, Y, Z.
  if (u == grids::BandUnit::ArcSecond || u == grids::BandUnit::Degree || u == grids::BandUnit::Radian) {
    return op_error(OpErrorKind::IllegalArgValue);
  }
  // bands refers into loaded.grid, so its checks must come before this move.
  op.grid = std::move(loaded.grid);
  op.ell = ctx.ellipsoid;
  return make_setup(std::move(op), engine::IoUnits::Cartesian, engine::IoUnits::Cartesian);
}

}  // namespace meridra::transformations
