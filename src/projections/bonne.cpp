/*
 * Maps each parallel to a circular arc about a common centre on the central meridian, with lengths
 * true along the parallels. bonne_setup stores the constants for the sphere or the ellipsoid, and
 * fwd and inv branch on spherical; the ellipsoid replaces latitude by meridian distance.
 */
#include "projections/bonne.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

std::string Bonne::fmt() const {
  return engine::DebugText("Bonne")
      .field("spherical", spherical)
      .field("phi1", phi1)
      .field("cphi1", cphi1)
      .field("am1", am1)
      .field("m1", m1)
      .field("es", es)
      .raw("en", en.fmt())
      .str();
}

OpResult<Coord2> Bonne::fwd(Coord2 lp) const {
  if (spherical) {
    // rho is the arc's radius. For phi1 = pi/4, cphi1 is 1, so the equator has rho = 1.785 and
    // meets the central meridian at y = -0.785, while phi1 itself falls at y = 0.
    double rho = cphi1 + phi1 - lp.y;
    if (!(std::fabs(rho) > 1e-10)) return Coord2{0, 0};  // the apex of the cone
    double e = lp.x * std::cos(lp.y) / rho;
    return Coord2{rho * std::sin(e), cphi1 - rho * std::cos(e)};
  }
  double s = std::sin(lp.y), c = std::cos(lp.y);
  double rho = am1 + m1 - engine::mlfn(lp.y, s, c, en);
  if (!(std::fabs(rho) > 1e-10)) return Coord2{0, 0};
  double e = c * lp.x / (std::sqrt(1 - es * s * s) * rho);
  return Coord2{rho * std::sin(e), am1 - rho * std::cos(e)};
}

OpResult<Coord2> Bonne::inv(Coord2 xy) const {
  // South of the equator the cone opens the other way: the radius and the angle change sign.
  double sign = phi1 > 0 ? 1 : -1;
  if (spherical) {
    double rho = std::copysign(std::hypot(xy.x, cphi1 - xy.y), phi1);
    double phi = cphi1 + phi1 - rho;
    if (std::fabs(phi) > kHalfPi) return outside_domain();
    // At a pole cos(phi) vanishes and the longitude is undetermined, so 0 is returned instead of
    // dividing.
    double lam = kHalfPi - std::fabs(phi) <= 1e-10
                     ? 0.0
                     : rho / std::cos(phi) * std::atan2(sign * xy.x, sign * (cphi1 - xy.y));
    return Coord2{lam, phi};
  }
  double rho = std::copysign(std::hypot(xy.x, am1 - xy.y), phi1);
  double phi = engine::inv_mlfn(am1 + m1 - rho, en);
  if (std::fabs(phi) < kHalfPi) {
    double s = std::sin(phi);
    double lam = std::sqrt(1 - es * s * s) * rho / std::cos(phi) * std::atan2(sign * xy.x, sign * (am1 - xy.y));
    return Coord2{lam, phi};
  }
  // A latitude that reaches the pole, or passes it by no more than 1e-10, is accepted with
  // longitude 0.
  if (std::fabs(phi) - kHalfPi <= 1e-10) return Coord2{0, phi};
  return outside_domain();
}

OpResult<engine::OperationSetup> bonne_setup(const engine::ProjectionContext& ctx) {
  Bonne b;
  b.phi1 = ctx.params.get_angle("lat_1").value_or(0.0);
  // An absent lat_1 became 0 above and is refused here too; the cotangent of phi1 is unbounded at
  // the equator.
  if (std::fabs(b.phi1) < 1e-10) return illegal_value();
  MERIDRA_TRY(b.en, engine::enfn(ctx.ellipsoid.n));
  if (!(ctx.ellipsoid.es == 0)) {
    double s = std::sin(b.phi1), c = std::cos(b.phi1);
    b.es = ctx.ellipsoid.es;
    b.m1 = engine::mlfn(b.phi1, s, c, b.en);
    b.am1 = c / (std::sqrt(1 - b.es * s * s) * s);
  } else {
    b.spherical = true;
    b.cphi1 = std::fabs(b.phi1) + 1e-10 >= kHalfPi ? 0.0 : 1 / std::tan(b.phi1);
  }
  return boxed(std::move(b));
}

}  // namespace meridra::projections
