/*
 * Shifts cartesian positions by a gridded velocity times a span in years. make_deformation settles
 * the span, as a fixed number or as an epoch to subtract from each coordinate's time, and finds
 * which bands hold east, north and up. The forward calls add the displacement that velocity_at
 * gives at the input point; the inverse calls hand over to invert, which has to search because the
 * velocity belongs to the unknown source position. The 3D calls work with a fixed span alone,
 * while the 4D calls get theirs from span_of.
 */
#include "transformations/transformations/deformation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/debug_text.hpp"
#include "transformations/transformations/cartesian_grid.hpp"

namespace meridra::transformations {

using engine::Coord3;
using engine::Coord4;
using engine::OpErrorKind;

namespace {

common::Err<engine::OpError> fail(OpErrorKind k) { return common::Err{engine::OpError{k}}; }

}  // namespace

std::string Deformation::fmt() const {
  return engine::DebugText("Deformation")
      .raw("grid", grid.debug())
      .raw("ell", ell.fmt())
      .field("sample_e", static_cast<long long>(sample_e))
      .field("sample_n", static_cast<long long>(sample_n))
      .field("sample_u", static_cast<long long>(sample_u))
      .field("fixed_dt", fixed_dt)
      .field("t_epoch", t_epoch)
      .str();
}

engine::OpResult<Coord3> Deformation::velocity_at(Coord3 p) const {
  MERIDRA_TRY(const GeodeticSample s, sample_at_cartesian(grid, ell, p));
  // The highest of the three band indices guards all the reads below, since the bands may stand in
  // any order.
  const std::size_t need = std::max({sample_e, sample_n, sample_u});
  if (s.values.size() <= need) return fail(OpErrorKind::OutsideGrid);
  // The grid holds millimetres per year; the coordinates are in metres.
  const double ve = s.values[sample_e] / 1000, vn = s.values[sample_n] / 1000, vu = s.values[sample_u] / 1000;
  // At lam = 0, phi = 0 the rotation reduces to x = up, y = east, z = north, a quick check when
  // changing a sign below.
  const double sl = std::sin(s.lam), cl = std::cos(s.lam), sp = std::sin(s.phi), cp = std::cos(s.phi);
  // The local east/north/up frame at (lam, phi) expressed in the earth-centred axes.
  return Coord3{-ve * sl - vn * sp * cl + vu * cp * cl, ve * cl - vn * sp * sl + vu * cp * sl, vn * cp + vu * sp};
}

engine::OpResult<Coord3> Deformation::invert(Coord3 p, double s) const {
  MERIDRA_TRY(const Coord3 v0, velocity_at(p));
  double qx = p.x - s * v0.x, qy = p.y - s * v0.y, qz = p.z - s * v0.z;
  // Each round replaces Q by P - s * velocity(Q), written as a subtraction of the residual. Ten
  // rounds without convergence are no error: the last estimate is returned.
  for (int i = 0; i < 10; ++i) {
    auto v = velocity_at(Coord3{qx, qy, qz});
    if (!v.ok()) break;  // the estimate left the grid: keep it
    const double rx = qx + s * v->x - p.x, ry = qy + s * v->y - p.y;
    qx -= rx;
    qy -= ry;
    // Convergence is judged on x and y, in metres. qz is refined after the test because it just
    // serves to place the next velocity lookup; the returned z does not come from it.
    if (std::sqrt(rx * rx + ry * ry) <= 1e-8) break;
    qz = p.z - s * v->z;
  }
  // The height component is corrected with the velocity at P only.
  return Coord3{qx, qy, p.z - s * v0.z};
}

engine::OpResult<double> Deformation::span_of(double t) const {
  // A fixed span wins and the coordinate's time is not looked at, so it may even be non-finite.
  // Otherwise an epoch of 2000 and a time of 2010.5 give 10.5 years.
  if (fixed_dt) return *fixed_dt;
  if (!std::isfinite(t)) return fail(OpErrorKind::MissingTime);
  return t - t_epoch.value_or(0.0);
}

engine::OpResult<Coord3> Deformation::fwd3d(Coord3 c) const {
  // A 3D coordinate carries no time to derive a span from.
  if (!fixed_dt) return fail(OpErrorKind::MissingTime);
  MERIDRA_TRY(const Coord3 v, velocity_at(c));
  return Coord3{c.x + *fixed_dt * v.x, c.y + *fixed_dt * v.y, c.z + *fixed_dt * v.z};
}

engine::OpResult<Coord3> Deformation::inv3d(Coord3 c) const {
  if (!fixed_dt) return fail(OpErrorKind::MissingTime);
  return invert(c, *fixed_dt);
}

engine::OpResult<Coord4> Deformation::fwd4d(Coord4 c) const {
  MERIDRA_TRY(const double s, span_of(c.t));
  MERIDRA_TRY(const Coord3 v, velocity_at(Coord3{c.x, c.y, c.z}));
  return Coord4{c.x + s * v.x, c.y + s * v.y, c.z + s * v.z, c.t};
}

engine::OpResult<Coord4> Deformation::inv4d(Coord4 c) const {
  // The time passes through unchanged, so forward and inverse derive the same span from it.
  MERIDRA_TRY(const double s, span_of(c.t));
  MERIDRA_TRY(const Coord3 q, invert(Coord3{c.x, c.y, c.z}, s));
  return Coord4{q.x, q.y, q.z, c.t};
}

SetupResult make_deformation(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  if (!p.has("grids")) return op_error(OpErrorKind::MissingParam);
  const std::optional<double> dt = p.get_f64("dt");
  const std::optional<double> t_epoch = p.get_f64("t_epoch");
  const std::optional<double> t_obs = p.get_f64("t_obs");
  // Exactly one of dt and t_epoch must be given. t_obs turns an epoch into a fixed span (t_epoch
  // 2000 and t_obs 2010 give 10 years), which also makes the 3D calls usable; beside dt it has no
  // effect.
  if (dt && t_epoch) return op_error(OpErrorKind::MutuallyExclusiveArgs);
  if (!dt && !t_epoch) return op_error(OpErrorKind::MissingParam);
  Deformation op;
  if (dt) {
    op.fixed_dt = *dt;
  } else if (t_obs) {
    op.fixed_dt = *t_obs - *t_epoch;
  } else {
    op.t_epoch = *t_epoch;
  }
  MERIDRA_TRY(CartesianGrid loaded, load_cartesian_grid(ctx, true));
  // The default band indices 0, 1 and 2 need three bands.
  if (loaded.grid.bands.size() <= 2) return op_error(OpErrorKind::IllegalArgValue);
  if (loaded.metadata) {
    const auto& items = *loaded.metadata;
    // Descriptions override the default indices one by one: a component that no band names keeps
    // its default, and of two bands with the same description the later one counts.
    for (std::size_t j = 0; j < loaded.grid.bands.size(); ++j) {
      const auto desc = grids::find_metadata_item(items, "DESCRIPTION", true, static_cast<std::int32_t>(j));
      if (desc == "east_velocity") op.sample_e = j;
      if (desc == "north_velocity") op.sample_n = j;
      if (desc == "up_velocity") op.sample_u = j;
    }
    // Read after the loop, because the east index may have moved. A missing or empty unit is
    // accepted as millimetres per year.
    const auto unit = grids::find_metadata_item(items, "UNITTYPE", true, static_cast<std::int32_t>(op.sample_e));
    if (unit && !unit->empty() && *unit != "millimetres per year") return op_error(OpErrorKind::IllegalArgValue);
  }
  op.grid = std::move(loaded.grid);
  op.ell = ctx.ellipsoid;
  return make_setup(std::move(op), engine::IoUnits::Cartesian, engine::IoUnits::Cartesian);
}

}  // namespace meridra::transformations
