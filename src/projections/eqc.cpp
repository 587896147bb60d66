/*
 * Builds and evaluates three cylindrical projections on a unit body. The constructors at the end
 * turn the parameters and the ellipsoid into an immutable state, which fwd and inv then only read.
 * For Eqc and Cea the constructor also sets the spherical flag, which selects closed formulas or
 * the ellipsoid's series; Tcea has a single path and reads nothing from the ellipsoid.
 */
#include "projections/eqc.hpp"

#include <cmath>

namespace meridra::projections {

engine::OpResult<Xy> Eqc::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // Both branches give y = 0 at phi0; inv must add back the same phi0 or m0 before it solves for
  // latitude.
  const double y = spherical ? phi - phi0
                             : engine::mlfn(phi, std::sin(phi), std::cos(phi), en) - m0;
  return Xy{rc * lam, y};
}

engine::OpResult<Xy> Eqc::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double phi = spherical ? y + phi0 : engine::inv_mlfn(y + m0, en);
  return Xy{x / rc, phi};
}

engine::OpResult<DualXy> Eqc::fwd_dual(Dual lam, Dual phi) const {
  if (!spherical) return not_supported();
  return DualXy{lam * rc, phi - phi0};
}

engine::OpResult<DualXy> Eqc::inv_dual(Dual x, Dual y) const {
  if (!spherical) return not_supported();
  return DualXy{x / rc, y + phi0};
}

engine::OpResult<Xy> Cea::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // On a sphere q is 2 sin(phi), which is why the ellipsoidal branch divides by 2 * k0 and the two
  // agree as e goes to 0.
  const double y = spherical ? std::sin(phi) / k0 : engine::qsfn(std::sin(phi), e, one_es) / (2 * k0);
  return Xy{k0 * lam, y};
}

engine::OpResult<Xy> Cea::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double lam = x / k0;
  if (spherical) {
    const double t = y * k0;
    const double at = std::fabs(t);
    // t is the sine of the latitude. An excess of up to 1e-10 is taken as the pole of that sign; a
    // larger one is an error.
    if (at - 1e-10 > 1) return outside_domain();
    const double phi = at >= 1 ? std::copysign(kHalfPi, t) : std::asin(t);
    return Xy{lam, phi};
  }
  // 2 * y * k0 recovers q, and q / qp is the sine of the authalic latitude. Reading apa is valid
  // here because cea_new fills it whenever it clears spherical.
  const double beta = engine::aasin(2 * y * k0 / qp);
  return Xy{lam, engine::authalic_lat_inverse(beta, *apa, qp)};
}

engine::OpResult<Xy> Tcea::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // atan2 keeps the quadrant for points more than 90 degrees from the central meridian: phi = 0
  // and lam = pi give atan2(0, -1) = pi, on the far side of the globe.
  return Xy{std::cos(phi) * std::sin(lam) / k0, k0 * (std::atan2(std::tan(phi), std::cos(lam)) - phi0)};
}

engine::OpResult<Xy> Tcea::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double t = y / k0 + phi0;
  const double u = k0 * x;
  // Beyond |u| = 1 the point lies off the projected globe; fail instead of returning NaN.
  if (std::fabs(u) > 1) return outside_domain();
  // u is the sine of the angular distance from the central meridian and d its cosine.
  const double d = std::sqrt(1 - u * u);
  return Xy{std::atan2(u, d * std::cos(t)), std::asin(std::sin(t) * d)};
}

std::string Eqc::fmt() const {
  engine::DebugText t("Eqc");
  t.field("rc", rc).field("phi0", phi0).field("m0", m0).raw("en", en.fmt()).field("spherical", spherical);
  return t.str();
}

std::string Cea::fmt() const {
  engine::DebugText t("Cea");
  t.field("k0", k0).field("qp", qp).field("e", e).field("one_es", one_es).raw("apa", optional_text(apa));
  t.field("spherical", spherical);
  return t.str();
}

std::string Tcea::fmt() const { return engine::DebugText("Tcea").field("k0", k0).field("phi0", phi0).str(); }

engine::OpResult<engine::OperationSetup> eqc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phits = ctx.params.get_angle("lat_ts").value_or(0.0);
  const double c = std::cos(phits);
  // The inverse divides x by rc, so the cosine must be positive.
  if (c <= 0) return illegal_value();
  Eqc q;
  MERIDRA_TRY(q.en, engine::enfn(ell.n));
  if (ell.es != 0) {
    const double s = std::sin(phits);
    q.m0 = engine::mlfn(ctx.phi0, std::sin(ctx.phi0), std::cos(ctx.phi0), q.en);
    // Radius of the parallel at lat_ts; on a sphere, 60 degrees gives rc = 0.5.
    q.rc = c / std::sqrt(1 - ell.es * s * s);
    q.spherical = false;
  } else {
    q.m0 = 0;
    q.rc = c;
    q.spherical = true;
  }
  q.phi0 = ctx.phi0;
  return from_state(q);
}

engine::OpResult<engine::OperationSetup> cea_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  Cea q;
  double phits = 0;
  // A latitude of true scale gives the scale; the frame's scale counts only without one.
  if (ctx.params.has("lat_ts")) {
    phits = ctx.params.get_angle("lat_ts").value_or(0.0);
    q.k0 = std::cos(phits);
    if (q.k0 < 0) return illegal_value();
  } else {
    q.k0 = ctx.k0;
  }
  q.e = ell.e;
  q.one_es = ell.one_es;
  if (ell.es != 0) {
    MERIDRA_TRY(q.apa, engine::authalic_coeffs(ell.n, ell.e, ell.es, ell.one_es));
    q.qp = engine::qsfn(1.0, ell.e, ell.one_es);
    const double s = std::sin(phits);
    // Turns the cosine into the radius of that parallel on the ellipsoid. Without lat_ts, phits is
    // 0, the divisor is 1 and the frame's scale passes through unchanged.
    q.k0 = q.k0 / std::sqrt(1 - ell.es * s * s);
    q.spherical = false;
  }
  return boxed(q);
}

engine::OpResult<engine::OperationSetup> tcea_new(const engine::ProjectionContext& ctx) {
  return boxed(Tcea{ctx.k0, ctx.phi0});
}

}  // namespace meridra::projections
