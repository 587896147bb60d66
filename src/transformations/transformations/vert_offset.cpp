/*
 * Adds a tilted-plane correction to heights: a constant plus slopes along latitude and longitude
 * from a reference point. make_vert_offset derives the two radii at that point once, and both
 * directions evaluate the same offset at the unchanged position.
 */
#include "transformations/transformations/vert_offset.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"
#include "transformations/number_list.hpp"

namespace meridra::transformations {

using engine::Coord3;

// Angle differences times a radius give metres, and a slope in radians turns them into height. A
// latitude difference of 0.001 with rho0 = 6360000 is 6360 m; a slope of one arc-second adds about
// 0.031 m.
double VertOffset::offset(double lam, double phi) const noexcept {
  return zoff + (phi - phi0) * slope_lat * rho0 + std::cos(phi) * (lam - lam0) * slope_lon * nu0;
}

std::string VertOffset::fmt() const {
  return engine::DebugText("VertOffset")
      .field("lam0", lam0)
      .field("phi0", phi0)
      .field("slope_lat", slope_lat)
      .field("slope_lon", slope_lon)
      .field("zoff", zoff)
      .field("rho0", rho0)
      .field("nu0", nu0)
      .str();
}

engine::OpResult<Coord3> VertOffset::fwd3d(Coord3 c) const { return Coord3{c.x, c.y, c.z + offset(c.x, c.y)}; }
engine::OpResult<Coord3> VertOffset::inv3d(Coord3 c) const { return Coord3{c.x, c.y, c.z - offset(c.x, c.y)}; }

SetupResult make_vert_offset(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  VertOffset op;
  op.phi0 = p.get_angle("lat_0").value_or(0.0);
  op.lam0 = p.get_angle("lon_0").value_or(0.0);
  op.zoff = p.get_f64("dh").value_or(0.0);
  // Slopes are given in arc-seconds and kept in radians.
  op.slope_lat = p.get_f64("slope_lat").value_or(0.0) * engine::kArcSecToRad;
  op.slope_lon = p.get_f64("slope_lon").value_or(0.0) * engine::kArcSecToRad;
  const double a = ctx.ellipsoid.a;
  const double es = ctx.ellipsoid.es;
  const double s = std::sin(op.phi0);
  const double w = 1.0 - es * s * s;
  // Meridian radius at phi0, with w * sqrt(w) as w^1.5; nu0 is the prime-vertical radius there.
  op.rho0 = a * (1.0 - es) / (w * std::sqrt(w));
  op.nu0 = a / std::sqrt(w);
  return make_setup(std::move(op), engine::IoUnits::Radians, engine::IoUnits::Radians);
}

}  // namespace meridra::transformations
