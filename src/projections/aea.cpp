/*
 * Derives the constants of an equal-area cone from two standard parallels and maps points onto it
 * and back. aea_new and leac_new differ only in where the parallels come from: both check them and
 * pass them to setup_cone, and the state it returns serves every later call. The flag ellips
 * selects the ellipsoidal or the spherical formulas, and it has to agree with the branch that
 * filled the constants, since n2 is zero on the ellipsoid and ec is zero on the sphere.
 */
#include "projections/aea.hpp"

#include "projections/cone_geometry.hpp"

#include <cmath>

namespace meridra::projections {
namespace {

constexpr double kEps = 1e-10;
// Compared with a difference of qsfn values in inv, not with an angle.
constexpr double kPoleTol = 1e-7;
constexpr double kRadicandRounding = 1e-12;

// Fills the cone constants from the two standard parallels; shared by "aea" and "leac".
engine::OpResult<Aea> setup_cone(const engine::ProjectionContext& ctx, double phi1,
                                                  double phi2) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double es = ell.es;
  const double e = ell.e;
  const double one_es = ell.one_es;
  const double phi0 = ctx.phi0;
  Aea q;
  const double sin1 = std::sin(phi1);
  const double cos1 = std::cos(phi1);
  MERIDRA_TRY(q.apa, engine::authalic_coeffs(ell.n, e, es, one_es));
  q.qp = engine::qsfn(1.0, e, one_es);
  // Parallels closer than kEps count as one, because the quotient for n below would approach 0/0.
  const bool secant = std::fabs(phi1 - phi2) >= kEps;
  double radicand = 0;
  if (es > 0) {
    const double ml1 = engine::qsfn(sin1, e, one_es);
    const double m1 = cos1 / std::sqrt(1 - es * sin1 * sin1);
    const double m1sq = m1 * m1;
    if (secant) {
      const double sin2 = std::sin(phi2);
      const double ml2 = engine::qsfn(sin2, e, one_es);
      if (ml1 == ml2) return illegal_value();
      const double m2 = std::cos(phi2) / std::sqrt(1 - es * sin2 * sin2);
      // The cone constant that keeps scale true on both parallels. On a sphere qsfn is 2 sin phi,
      // and the quotient reduces to half the sum of the sines, as in the spherical branch: 0.683
      // for parallels at 30 and 60 degrees.
      q.n = (m1sq - m2 * m2) / (ml2 - ml1);
      if (q.n == 0) return illegal_value();
    } else {
      q.n = sin1;
    }
    // The value of qsfn at the pole in closed form, by which inv recognises the pole. The division
    // by e is why this stays in the branch with es > 0.
    q.ec = 1 - 0.5 * one_es * std::log((1 - e) / (1 + e)) / e;
    q.c = m1sq + q.n * ml1;
    q.n2 = 0;
    radicand = q.c - q.n * engine::qsfn(std::sin(phi0), e, one_es);
  } else {
    q.n = secant ? 0.5 * (sin1 + std::sin(phi2)) : sin1;
    q.n2 = 2 * q.n;
    q.ec = 0;
    q.c = cos1 * cos1 + sin1 * q.n2;
    radicand = q.c - q.n2 * std::sin(phi0);
  }
  // An origin at the pole that the cone touches gives a radicand of zero up to rounding: that is the
  // apex. Anything else below zero (or NaN) has no radius: refuse it here rather than let every point
  // come out as NaN.
  if (radicand < 0 && radicand >= -kRadicandRounding * std::fabs(q.c)) radicand = 0;
  if (!(radicand >= 0)) return illegal_value();
  // Takes the sign of n, as dd does, so both are negative for a cone opening around the south
  // pole.
  q.rho0 = (1 / q.n) * std::sqrt(radicand);
  q.dd = 1 / q.n;
  q.ellips = es > 0;
  q.e = e;
  q.one_es = one_es;
  return q;
}

std::string describe_cone(const Aea& q, const char* name) {
  engine::DebugText t(name);
  t.field("ec", q.ec).field("n", q.n).field("c", q.c).field("dd", q.dd).field("n2", q.n2).field("rho0", q.rho0);
  t.field("qp", q.qp).field("e", q.e).field("one_es", q.one_es).field("ellips", q.ellips).raw("apa", q.apa.fmt());
  return t.str();
}

}  // namespace

engine::OpResult<Xy> Aea::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double t = ellips ? n * engine::qsfn(std::sin(phi), e, one_es) : n2 * std::sin(phi);
  // c - t is the squared radius times n squared; below zero there is no radius to draw.
  if (c - t < 0) return outside_domain();
  const auto [x, y] = cone_point(dd * std::sqrt(c - t), rho0, n, lam);
  return Xy{x, y};
}

engine::OpResult<Xy> Aea::inv(Xy xy) const {
  const ConePolar polar = cone_polar(xy.x, xy.y, rho0, n);
  // At the apex the angle around the cone is undefined, so the answer depends on n alone.
  if (polar.rho == 0) return cone_apex(n);
  // Undoes rho = dd * sqrt(c - t), which gives t; dividing by n or n2 below leaves the qsfn value
  // or the sine of the latitude.
  double q = c - (polar.rho / dd) * (polar.rho / dd);
  double phi = 0;
  if (ellips) {
    q /= n;
    // The arc sine is steepest at its ends, where rounding in q would turn into a large error in
    // latitude, so values this close to the pole's are set to the pole itself.
    if (std::fabs(ec - std::fabs(q)) > kPoleTol) {
      if (std::fabs(q) > 2) return outside_domain();
      phi = engine::authalic_lat_inverse(std::asin(q / qp), apa, qp);
      if (!std::isfinite(phi)) return outside_domain();
    } else {
      phi = q < 0 ? -kHalfPi : kHalfPi;
    }
  } else {
    q /= n2;
    // On the sphere a sine beyond +-1 gives the pole of its sign.
    phi = std::fabs(q) <= 1 ? std::asin(q) : (q < 0 ? -kHalfPi : kHalfPi);
  }
  return Xy{polar.lam(n), phi};
}

// Repeats fwd on dual numbers, so the two must be changed together. The domain test looks only at
// the value part.
engine::OpResult<DualXy> Aea::fwd_dual(Dual lam, Dual phi) const {
  const Dual t = ellips ? qsfn_dual(sin(phi), e, one_es) * n : sin(phi) * n2;
  if (c - t.v < 0) return outside_domain();
  const auto [x, y] = cone_point(sqrt(c - t) * dd, rho0, n, lam);
  return DualXy{x, y};
}

engine::OpResult<DualXy> Aea::inv_dual(Dual, Dual) const {
  return not_supported();
}

std::string Aea::fmt() const { return describe_cone(*this, "Aea"); }
std::string Leac::fmt() const { return describe_cone(*this, "Leac"); }

engine::OpResult<engine::OperationSetup> aea_new(const engine::ProjectionContext& ctx) {
  const double phi1 = ctx.params.get_angle("lat_1").value_or(0.0);
  const double phi2 = ctx.params.get_angle("lat_2").value_or(0.0);
  // Parallels that mirror each other across the equator, such as 30 and -30, give n = 0, a
  // cylinder with no finite 1 / n. Both default to 0, so leaving both out is refused as well.
  if (std::fabs(phi1) > kHalfPi || std::fabs(phi2) > kHalfPi || std::fabs(phi1 + phi2) < kEps) {
    return illegal_value();
  }
  MERIDRA_TRY(Aea q, setup_cone(ctx, phi1, phi2));
  return from_state(q);
}

engine::OpResult<engine::OperationSetup> leac_new(const engine::ProjectionContext& ctx) {
  // One parallel is fixed at a pole and lat_1 supplies the other, so the sum test below refuses a
  // lat_1 at the opposite pole.
  const double phi1 = ctx.params.get_bool("south") ? -kHalfPi : kHalfPi;
  const double phi2 = ctx.params.get_angle("lat_1").value_or(0.0);
  if (std::fabs(phi2) > kHalfPi || std::fabs(phi1 + phi2) < kEps) return illegal_value();
  MERIDRA_TRY(Aea q, setup_cone(ctx, phi1, phi2));
  return boxed(Leac{q});
}

}  // namespace meridra::projections
