/*
 * Places a point in the plane from its angular distances to two control points, which lie on the x
 * axis at -hz0 and +hz0. The setup derives the shared constants once from the two positions, and
 * both directions then just read them. The forward solves the plane triangle formed by the two
 * distances and the base line. The inverse measures the same distances in the plane, finds the
 * point in a frame laid along the great circle through the control points, and turns that frame
 * back to latitude and longitude.
 */
#include "projections/tpeqd.hpp"

#include <cmath>

#include "engine/core/pj.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::aacos;
using engine::aasin;
using engine::Coord2;
using engine::OpResult;

std::string Tpeqd::fmt() const {
  return engine::DebugText("Tpeqd")
      .field("cp1", cp1)
      .field("sp1", sp1)
      .field("cp2", cp2)
      .field("sp2", sp2)
      .field("ccs", ccs)
      .field("cs", cs)
      .field("sc", sc)
      .field("r2z0", r2z0)
      .field("z02", z02)
      .field("dlam2", dlam2)
      .field("hz0", hz0)
      .field("thz0", thz0)
      .field("rhshz0", rhshz0)
      .field("ca", ca)
      .field("sa", sa)
      .field("lp", lp)
      .field("lamc", lamc)
      .str();
}

OpResult<Coord2> Tpeqd::fwd(Coord2 in) const {
  double sp = std::sin(in.y), cp = std::cos(in.y);
  // Longitudes count from the central meridian, which puts the control points at -dlam2 and
  // +dlam2.
  double z1 = aacos(std::cos(in.x + dlam2) * cp * cp1 + sp * sp1);
  double z2 = aacos(std::cos(in.x - dlam2) * cp * cp2 + sp * sp2);
  double z1s = z1 * z1, z2s = z2 * z2;
  double d = z1s - z2s;
  double x = d * r2z0;
  // m is (2 z0 y)^2. With z0 = z1 = z2 = 1, d is 0, m = 4 - 1 = 3 and y = 0.5 * sqrt(3) = 0.866.
  double m = 4 * z02 * z2s - (z02 - d) * (z02 - d);
  double y = m > 0 ? r2z0 * std::sqrt(m) : 0.0;  // rounding can make m negative on the base line
  // The distances do not tell the two sides of the base line apart; the sign of the triple product
  // of both control points and the point does.
  if (ccs * sp < cp * (cs * std::sin(in.x + dlam2) - sc * std::sin(in.x - dlam2))) y = -y;
  return Coord2{x, y};
}

OpResult<Coord2> Tpeqd::inv(Coord2 xy) const {
  double cz1 = std::cos(std::hypot(xy.y, xy.x + hz0));
  double cz2 = std::cos(std::hypot(xy.y, xy.x - hz0));
  double s = cz1 + cz2, d = cz1 - cz2;
  double u = thz0 * s;
  // The sum of the cosines carries the cosine of the along-track angle and the difference its
  // sine, so atan2 gives that angle from the middle of the base line.
  double lam1 = -std::atan2(d, u);
  // This gives the size of the angle off the great circle; its side comes from the sign of y.
  double phi1 = aacos(std::hypot(u, d) * rhshz0);
  if (xy.y < 0) phi1 = -phi1;
  double dl1 = lam1 - lp;
  double cphi1 = std::cos(phi1), sphi1 = std::sin(phi1), cdl1 = std::cos(dl1);
  double phi = aasin(cphi1 * ca * cdl1 + sa * sphi1);
  double lam = std::atan2(std::sin(dl1) * cphi1, sa * cphi1 * cdl1 - sphi1 * ca) + lamc;
  return Coord2{lam, phi};
}

OpResult<engine::OperationSetup> tpeqd_setup(const engine::ProjectionContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  auto lat1 = p.get_angle("lat_1");
  if (!lat1) return op_error(engine::OpErrorKind::MissingParam);
  double lam_1 = p.get_angle("lon_1").value_or(0.0);
  auto lat2 = p.get_angle("lat_2");
  if (!lat2) return op_error(engine::OpErrorKind::MissingParam);
  double lam_2 = p.get_angle("lon_2").value_or(0.0);
  const double phi_1 = *lat1, phi_2 = *lat2;
  constexpr double kEpsilon = 2.220446049250313e-16;
  if (std::fabs(phi_1 - phi_2) < kEpsilon && std::fabs(lam_1 - lam_2) < kEpsilon) return illegal_value();

  Tpeqd t;
  double lam0 = engine::wrap_longitude(0.5 * (lam_1 + lam_2));
  double dl = engine::wrap_longitude(lam_2 - lam_1);
  t.cp1 = std::cos(phi_1);
  t.cp2 = std::cos(phi_2);
  t.sp1 = std::sin(phi_1);
  t.sp2 = std::sin(phi_2);
  t.cs = t.cp1 * t.sp2;
  t.sc = t.sp1 * t.cp2;
  t.ccs = t.cp1 * t.cp2 * std::sin(dl);
  double tt = t.cs - t.sc * std::cos(dl);
  double z0 = std::atan2(std::hypot(t.cp2 * std::sin(dl), tt), t.cp1 * t.cp2 * std::cos(dl) + t.sp1 * t.sp2);
  // The earlier test compares the angles as given, so points that coincide after wrapping are
  // caught here, before z0 and sin(hz0) become divisors.
  if (z0 == 0) return illegal_value();
  t.hz0 = 0.5 * z0;
  // Azimuth from the first control point to the second; it fixes the great circle's pole and both
  // longitude terms.
  double az12 = std::atan2(t.cp2 * std::sin(dl), tt);
  double pp = aasin(t.cp1 * std::sin(az12));
  t.ca = std::cos(pp);
  t.sa = std::sin(pp);
  t.lp = engine::wrap_longitude(std::atan2(t.cp1 * std::cos(az12), t.sp1) - t.hz0);
  t.dlam2 = 0.5 * dl;
  t.lamc = kHalfPi - std::atan2(t.sp1 * std::sin(az12), std::cos(az12)) - t.dlam2;
  t.thz0 = std::tan(t.hz0);
  t.rhshz0 = 0.5 / std::sin(t.hz0);
  t.r2z0 = 0.5 / z0;
  t.z02 = z0 * z0;
  engine::OperationSetup setup = boxed(t);
  setup.lam0 = lam0;
  return setup;
}

}  // namespace meridra::projections
