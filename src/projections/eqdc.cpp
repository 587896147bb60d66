/*
 * Projects with cones: one cone for Eqdc, a separate tangent cone for each parallel in the two
 * polyconics. Eqdc works in polar form through the shared cone helpers. Poly has a direct forward,
 * but its plain inverse must iterate on latitude before it can find longitude, and its spherical
 * Dual inverse refines against fwd_dual. The constructors at the end derive the constants that
 * these methods read.
 */
#include "projections/eqdc.hpp"

#include "projections/cone_geometry.hpp"

#include <cmath>

namespace meridra::projections {
namespace {

// Shared by the equator tests, the spherical Newton stop and the checks on the standard parallels,
// so a change here moves all of them.
constexpr double kEps = 1e-10;
constexpr int kPolySphereIterations = 10;
constexpr int kPolyEllipsoidIterations = 20;
constexpr double kPolyEllipsoidTol = 1e-12;
constexpr double kRpolyEps = 1e-9;

// The longitude asin(v)/sin(phi) of the polyconic inverse; beyond |v| = 1 the point is off the map.
engine::OpResult<Xy> polyconic_longitude(double v, double sinphi, double phi) {
  if (std::fabs(v) > 1) return outside_domain();
  // Both callers return early near the equator, where this would be 0 / 0.
  return Xy{std::asin(v) / sinphi, phi};
}

}  // namespace

engine::OpResult<Xy> Eqdc::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // The radius shrinks by exactly the meridian distance, which keeps the parallels evenly spaced
  // along each meridian.
  const double rho = c - (ellips ? engine::mlfn(phi, std::sin(phi), std::cos(phi), en) : phi);
  const auto [x, y] = cone_point(rho, rho0, n, lam);
  return Xy{x, y};
}

engine::OpResult<Xy> Eqdc::inv(Xy xy) const {
  const ConePolar polar = cone_polar(xy.x, xy.y, rho0, n);
  // At the apex the polar angle is undefined, so the result is taken from the sign-bearing cone
  // constant alone.
  if (polar.rho == 0) return cone_apex(n);
  double phi = c - polar.rho;
  if (ellips) phi = engine::inv_mlfn(phi, en);
  return Xy{polar.lam(n), phi};
}

engine::OpResult<DualXy> Eqdc::fwd_dual(Dual lam, Dual phi) const {
  if (ellips) return not_supported();
  const auto [x, y] = cone_point(c - phi, rho0, n, lam);
  return DualXy{x, y};
}

engine::OpResult<DualXy> Eqdc::inv_dual(Dual, Dual) const { return not_supported(); }

engine::OpResult<Xy> Poly::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // cot(phi) is infinite at the equator, so the limit is returned: a straight line with x = lam.
  // The sign differs because ml0 already holds -phi0 on the sphere.
  if (std::fabs(phi) <= kEps) return Xy{lam, spherical ? ml0 : -ml0};
  if (spherical) {
    const double cot = 1 / std::tan(phi);
    // The parallel is an arc of radius cot(phi), and e is the angle along it. For phi = 30 and lam
    // = 60 degrees, e is 30 degrees and the radius 1.7321, so x = 0.8660 and the arc rises by
    // 0.2321.
    const double e = lam * std::sin(phi);
    return Xy{std::sin(e) * cot, phi - phi0 + (1 - std::cos(e)) * cot};
  }
  const double s = std::sin(phi);
  const double k = std::cos(phi);
  // Arc radius on the ellipsoid; setting it to 0 near a pole draws the pole as a point.
  const double ms = std::fabs(k) > kEps ? k / std::sqrt(1 - es * s * s) / s : 0;
  const double e = lam * s;
  return Xy{ms * std::sin(e), engine::mlfn(phi, s, k, en) - ml0 + ms * (1 - std::cos(e))};
}

engine::OpResult<Xy> Poly::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  if (spherical) {
    const double yp = y + phi0;
    if (std::fabs(yp) <= kEps) return Xy{x, 0.0};
    const double b = x * x + yp * yp;
    // This start is already exact on the central meridian, where y = phi - phi0.
    double phi = yp;
    int i = 0;
    for (; i < kPolySphereIterations; ++i) {
      const double tp = std::tan(phi);
      // Newton step on x^2 + (yp - phi)^2 = 2 (yp - phi) cot(phi), the arc's circle, from which
      // the longitude has been eliminated.
      const double dphi = (yp * (phi * tp + 1) - phi - 0.5 * (phi * phi + b) * tp) / ((phi - yp) / tp - 1);
      phi -= dphi;
      if (std::fabs(dphi) <= kEps) break;
    }
    // The counter reaches the limit only when no step met the tolerance.
    if (i == kPolySphereIterations) return outside_domain();
    // x * tan(phi) is the sine of the arc angle e, and e / sin(phi) is the longitude.
    return polyconic_longitude(x * std::tan(phi), std::sin(phi), phi);
  }
  const double yp = y + ml0;
  if (std::fabs(yp) <= kEps) return Xy{x, 0.0};
  const double r = yp * yp + x * x;
  double phi = yp;
  int i = 0;
  for (; i < kPolyEllipsoidIterations; ++i) {
    const double cp = std::cos(phi);
    // The step below divides by cos(phi), so an iterate that lands on a pole ends the search.
    if (std::fabs(cp) < kPolyEllipsoidTol) return outside_domain();
    const double sp = std::sin(phi);
    double mlp = std::sqrt(1 - es * sp * sp);
    const double cc = sp * mlp / cp;
    const double ml = engine::mlfn(phi, sp, cp, en);
    const double mlb = ml * ml + r;
    // mlp is reused: it held the square root that cc needed and now becomes the derivative of the
    // meridian distance, so cc must be computed first.
    mlp = one_es / (mlp * mlp * mlp);
    // The denominator is the negated slope, so this correction is added, whereas the spherical
    // loop subtracts its own.
    const double dphi = (ml + ml + cc * mlb - 2 * yp * (cc * ml + 1)) /
                        (es * sp * cp * (mlb - 2 * yp * ml) / cc + 2 * (yp - ml) * (cc * mlp - 1 / (sp * cp)) -
                         mlp - mlp);
    phi += dphi;
    if (std::fabs(dphi) <= kPolyEllipsoidTol) break;
  }
  if (i == kPolyEllipsoidIterations) return outside_domain();
  const double s = std::sin(phi);
  return polyconic_longitude(x * std::tan(phi) * std::sqrt(1 - es * s * s), s, phi);
}

engine::OpResult<DualXy> Poly::fwd_dual(Dual lam, Dual phi) const {
  if (!spherical) return not_supported();
  if (std::fabs(phi.v) <= kEps) return DualXy{lam, Dual(ml0)};
  const Dual e = lam * sin(phi);
  const Dual cot = cos(phi) / sin(phi);
  return DualXy{sin(e) * cot, cot * (1.0 - cos(e)) + phi - phi0};
}

engine::OpResult<DualXy> Poly::inv_dual(Dual x, Dual y) const {
  const double xv = x.v;
  const double yv = y.v;
  if (!spherical) {
    // On the ellipsoid only the plain inverse is used, and its values are wrapped as Duals.
    MERIDRA_TRY(Xy r, inv(Xy{xv, yv}));
    return DualXy{Dual(r.x), Dual(r.y)};
  }
  const double phi_start = phi0 + yv;
  // Near the equator fwd_dual returns x = lam and a constant y, which makes the Jacobian singular.
  // Starting from lam = xv reproduces the point at once, so the refinement can stop before it
  // needs that Jacobian.
  const double lam_start = std::fabs(phi_start) <= kEps ? xv : 0.0;
  return refine_inverse_dual([this](Dual lam, Dual phi) { return fwd_dual(lam, phi); }, xv, yv, lam_start, phi_start);
}

engine::OpResult<Xy> Rpoly::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // Since fxa * fxb = 0.5, the tangent form approaches 0.5 * lam for small longitudes, matching
  // the other branch.
  const double e = mode ? fxa * std::tan(lam * fxb) : 0.5 * lam;
  if (std::fabs(phi) < kRpolyEps) return Xy{2 * e, -phi0};
  const double cot = 1 / std::tan(phi);
  const double ep = 2 * std::atan(e * std::sin(phi));
  return Xy{std::sin(ep) * cot, phi - phi0 + (1 - std::cos(ep)) * cot};
}

std::string Eqdc::fmt() const {
  engine::DebugText t("Eqdc");
  t.field("n", n).field("rho0", rho0).field("c", c).raw("en", en.fmt()).field("ellips", ellips);
  return t.str();
}

std::string Poly::fmt() const {
  engine::DebugText t("Poly");
  t.field("ml0", ml0).raw("en", en.fmt()).field("spherical", spherical).field("es", es).field("one_es", one_es);
  t.field("phi0", phi0);
  return t.str();
}

std::string Rpoly::fmt() const {
  engine::DebugText t("Rpoly");
  t.field("fxa", fxa).field("fxb", fxb).field("mode", mode).field("phi0", phi0);
  return t.str();
}

engine::OpResult<engine::OperationSetup> eqdc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phi1 = ctx.params.get_angle("lat_1").value_or(0.0);
  const double phi2 = ctx.params.get_angle("lat_2").value_or(0.0);
  // Parallels symmetric about the equator would give a cone constant of 0. The same test rejects a
  // call with neither parallel, as both then default to 0.
  if (std::fabs(phi1) > kHalfPi || std::fabs(phi2) > kHalfPi || std::fabs(phi1 + phi2) < kEps) {
    return illegal_value();
  }
  Eqdc q;
  MERIDRA_TRY(q.en, engine::enfn(ell.n));
  const double es = ell.es;
  const double sin1 = std::sin(phi1);
  const double cos1 = std::cos(phi1);
  q.n = sin1;
  // With a single parallel n stays sin(phi1); the secant formula would divide 0 by 0.
  const bool secant = std::fabs(phi1 - phi2) >= kEps;
  const double phi0 = ctx.phi0;
  if (es > 0) {
    const double ml1 = engine::mlfn(phi1, sin1, cos1, q.en);
    const double m1 = cos1 / std::sqrt(1 - es * sin1 * sin1);
    if (secant) {
      const double sin2 = std::sin(phi2);
      const double cos2 = std::cos(phi2);
      const double ml2 = engine::mlfn(phi2, sin2, cos2, q.en);
      if (ml1 == ml2) return illegal_value();
      q.n = (m1 - cos2 / std::sqrt(1 - es * sin2 * sin2)) / (ml2 - ml1);
      if (q.n == 0) return illegal_value();
    }
    q.c = ml1 + m1 / q.n;
    q.rho0 = q.c - engine::mlfn(phi0, std::sin(phi0), std::cos(phi0), q.en);
  } else {
    // For parallels at 30 and 60 degrees, n = 0.3660 / 0.5236 = 0.6991 and c = 0.5236 + 0.8660 /
    // 0.6991 = 1.7624.
    if (secant) q.n = (cos1 - std::cos(phi2)) / (phi2 - phi1);
    if (q.n == 0) return illegal_value();
    q.c = phi1 + cos1 / q.n;
    q.rho0 = q.c - phi0;
  }
  q.ellips = es > 0;
  return from_state(q);
}

engine::OpResult<engine::OperationSetup> poly_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  Poly p;
  MERIDRA_TRY(p.en, engine::enfn(ell.n));
  const double phi0 = ctx.phi0;
  p.ml0 = ell.es != 0 ? engine::mlfn(phi0, std::sin(phi0), std::cos(phi0), p.en) : -phi0;
  p.spherical = ell.es == 0;
  p.es = ell.es;
  p.one_es = ell.one_es;
  p.phi0 = phi0;
  return from_state(p);
}

engine::OpResult<engine::OperationSetup> rpoly_new(const engine::ProjectionContext& ctx) {
  Rpoly r;
  const double lat_ts = std::fabs(ctx.params.get_angle("lat_ts").value_or(0.0));
  // The threshold also keeps fxb away from 0 before it is used as a divisor.
  r.mode = lat_ts > kRpolyEps;
  if (r.mode) {
    r.fxb = 0.5 * std::sin(lat_ts);
    r.fxa = 0.5 / r.fxb;
  }
  r.phi0 = ctx.phi0;
  return boxed(r);
}

}  // namespace meridra::projections
