/*
 * Rotates offsets from a fixed origin into local east, north, up axes, and back. make_topocentric
 * does the costly work once: it brings either form of origin to both cartesian coordinates and
 * angles, then stores the sines and cosines. The point methods read those stored numbers and do no
 * trigonometry themselves.
 */
#include "transformations/conversions/topocentric.hpp"

#include <cmath>

#include "engine/core/debug_text.hpp"
#include "transformations/conversions/geocentric.hpp"

namespace meridra::transformations {

using engine::Coord3;
using engine::OpErrorKind;

std::string Topocentric::fmt() const {
  return engine::DebugText("Topocentric")
      .field("x0", x0)
      .field("y0", y0)
      .field("z0", z0)
      .field("sinphi0", sinphi0)
      .field("cosphi0", cosphi0)
      .field("sinlam0", sinlam0)
      .field("coslam0", coslam0)
      .str();
}

// Subtracts the origin, then applies the rotation. At longitude 0 and latitude 0 the result is
// (dy, dz, dx): east is +Y, north is +Z and up is +X.
engine::OpResult<Coord3> Topocentric::fwd3d(Coord3 c) const {
  const double dx = c.x - x0;
  const double dy = c.y - y0;
  const double dz = c.z - z0;
  return Coord3{-sinlam0 * dx + coslam0 * dy,
                -sinphi0 * coslam0 * dx - sinphi0 * sinlam0 * dy + cosphi0 * dz,
                cosphi0 * coslam0 * dx + cosphi0 * sinlam0 * dy + sinphi0 * dz};
}

// The matrix is a pure rotation, so its inverse is its transpose: the columns of fwd3d become rows
// here. Change a sign in one and the other must follow. The origin is added last.
engine::OpResult<Coord3> Topocentric::inv3d(Coord3 c) const {
  const double e = c.x;
  const double n = c.y;
  const double u = c.z;
  return Coord3{x0 - sinlam0 * e - sinphi0 * coslam0 * n + cosphi0 * coslam0 * u,
                y0 + coslam0 * e - sinphi0 * sinlam0 * n + cosphi0 * sinlam0 * u,
                z0 + cosphi0 * n + sinphi0 * u};
}

SetupResult make_topocentric(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  const bool cartesian_group = p.has("X_0") || p.has("Y_0") || p.has("Z_0");
  const bool geodetic_group = p.has("lon_0") || p.has("lat_0") || p.has("h_0");
  // This test comes before the exclusivity test, so h_0 alone is a missing parameter, while X_0
  // with h_0 is a conflict.
  if (!p.has("X_0") && !p.has("lon_0")) return op_error(OpErrorKind::MissingParam);
  if (cartesian_group && geodetic_group) return op_error(OpErrorKind::MutuallyExclusiveArgs);

  Topocentric op;
  double lam0 = 0;
  double phi0 = 0;
  if (p.has("X_0")) {
    if (!p.has("Y_0") || !p.has("Z_0")) return op_error(OpErrorKind::MissingParam);
    const auto x = p.get_f64("X_0");
    const auto y = p.get_f64("Y_0");
    const auto z = p.get_f64("Z_0");
    if (!x || !y || !z) return op_error(OpErrorKind::MissingParam);
    op.x0 = *x;
    op.y0 = *y;
    op.z0 = *z;
    // The rotation needs just longitude and latitude; the height in geo.z is not used.
    const Coord3 geo = cartesian_to_geodetic(*x, *y, *z, ctx.ellipsoid);
    lam0 = geo.x;
    phi0 = geo.y;
  } else {
    if (!p.has("lat_0")) return op_error(OpErrorKind::MissingParam);
    const auto lon = p.get_angle("lon_0");
    const auto lat = p.get_angle("lat_0");
    if (!lon || !lat) return op_error(OpErrorKind::MissingParam);
    lam0 = *lon;
    phi0 = *lat;
    // The height is optional and counts as 0 when get_f64 yields none, unlike lon_0 and lat_0,
    // which must be readable.
    const Coord3 xyz = geodetic_to_cartesian(lam0, phi0, p.get_f64("h_0").value_or(0.0), ctx.ellipsoid);
    op.x0 = xyz.x;
    op.y0 = xyz.y;
    op.z0 = xyz.z;
  }
  op.sinphi0 = std::sin(phi0);
  op.cosphi0 = std::cos(phi0);
  op.sinlam0 = std::sin(lam0);
  op.coslam0 = std::cos(lam0);
  return make_setup(std::move(op), engine::IoUnits::Cartesian, engine::IoUnits::Cartesian);
}

}  // namespace meridra::transformations
