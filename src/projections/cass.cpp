/*
 * Converts between longitude and latitude and the Cassini plane, by closed formulas on the sphere
 * and by series on the ellipsoid. cass_new fills the state once, and whether it stored the
 * coefficients en decides which branch fwd and inv take. The ellipsoidal inverse starts from a
 * series, feeds that guess back through ellipsoidal_fwd and corrects it until the forward gives
 * the input again. A change to the forward therefore also changes what the inverse converges to.
 */
#include "projections/cass.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::projections {
namespace {

// Series coefficients 1/6, 1/120, 1/24, 1/3 and 1/15, in that order: the first three serve the
// forward, the last three the inverse.
constexpr double kC1 = 0.16666666666666666;
constexpr double kC2 = 0.008333333333333333;
constexpr double kC3 = 0.041666666666666664;
constexpr double kC4 = 0.3333333333333333;
constexpr double kC5 = 0.06666666666666667;

constexpr double kResidualTol = 1e-12;   // convergence of the refined inverse, unit-ellipsoid units
constexpr double kJacobianRedo = 1e-6;   // residual above which the Jacobian is recomputed
constexpr double kDiffStep = 1e-6;       // one-sided difference step, radians
constexpr double kMaxStep = 0.3;         // cap of one Newton correction, radians
// Counts rounds of the refinement loop; the check of the first guess and the two extra forwards
// per Jacobian come on top.
constexpr int kMaxEvaluations = 14;

struct Matrix2 {
  double a = 0, b = 0, c = 0, d = 0;  // row-major [[a, b], [c, d]]
};

}  // namespace

// Precondition: en holds a value; fwd and inv test it before coming here.
Xy Cass::ellipsoidal_fwd(double lam, double phi) const {
  const double s = std::sin(phi);
  const double c = std::cos(phi);
  const double m = engine::mlfn(phi, s, c, *en);
  const double t = std::tan(phi);
  const double t2 = t * t;
  const double cc = es * c * c / (1 - es);
  const double a = lam * c;
  const double a2 = a * a;
  const double r = 1 / (1 - es * s * s);
  const double n = std::sqrt(r);
  double y = (m - m0) + n * t * a2 * (0.5 + (5 - t2 + 6 * cc) * a2 * kC3);
  const double x = n * a * (1 - t2 * a2 * (kC1 + (8 - t2 + 8 * cc) * a2 * kC2));
  // (1 - es) * r * n is the meridian radius of curvature and n the one across it. The inverse
  // series has no such cubic term; the Newton steps supply it.
  if (hyperbolic) y = y - y * y * y / (6 * (1 - es) * r * n * n);
  return {x, y};
}

engine::OpResult<Xy> Cass::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  if (en) return ellipsoidal_fwd(lam, phi);
  const double x = std::asin(std::clamp(std::cos(phi) * std::sin(lam), -1.0, 1.0));
  // atan2 keeps the quadrant when cos(lam) turns negative beyond 90 degrees. With phi0 = 0.2, lam
  // = 0 and phi = 0.5 give x = 0 and y = 0.3; inv adds phi0 back.
  const double y = std::atan2(std::tan(phi), std::cos(lam)) - phi0;
  return Xy{x, y};
}

engine::OpResult<Xy> Cass::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  if (en) return ellipsoidal_inv(x, y);
  const double d = y + phi0;
  const double phi = std::asin(std::clamp(std::sin(d) * std::cos(x), -1.0, 1.0));
  const double lam = std::atan2(std::tan(x), std::cos(d));
  return Xy{lam, phi};
}

engine::OpResult<Xy> Cass::ellipsoidal_inv(double x, double y) const {
  // Classic inverse series as the first guess.
  const double phi1 = engine::inv_mlfn(m0 + y, *en);
  const double t = std::tan(phi1);
  const double t2 = t * t;
  const double s1 = std::sin(phi1);
  const double r = 1 / (1 - es * s1 * s1);
  const double n = std::sqrt(r);
  const double dd = x / n;
  const double d2 = dd * dd;
  const double g = (1 + 3 * t2) * d2;
  double lam = dd * (1 + t2 * d2 * (g * kC5 - kC4)) / std::cos(phi1);
  double phi = phi1 - (t * n / ((1 - es) * r * n)) * d2 * (0.5 - g * kC3);

  Xy f = ellipsoidal_fwd(lam, phi);
  if (std::fabs(f.x - x) < kResidualTol && std::fabs(f.y - y) < kResidualTol) return Xy{lam, phi};

  // The series loses accuracy far from the central meridian: refine with Newton steps on the forward,
  // the Jacobian taken by one-sided differences that step towards zero.
  auto jacobian_inverse = [&](double l, double p, const Xy& f0, Matrix2& inv_j) {
    // At the limit phi = pi/2 the inward step evaluates pi/2 - 1e-6, where an outward one would
    // pass the pole.
    const double hl = l > 0 ? -kDiffStep : kDiffStep;
    const double hp = p > 0 ? -kDiffStep : kDiffStep;
    const Xy fl = ellipsoidal_fwd(l + hl, p);
    const Xy fp = ellipsoidal_fwd(l, p + hp);
    const double dxl = (fl.x - f0.x) / hl;
    const double dyl = (fl.y - f0.y) / hl;
    const double dxp = (fp.x - f0.x) / hp;
    const double dyp = (fp.y - f0.y) / hp;
    const double det = dxl * dyp - dxp * dyl;
    // A zero determinant leaves inv_j as it was: the last usable inverse, or the initial zeros,
    // which give a zero step.
    if (det != 0) inv_j = {dyp / det, -dxp / det, -dyl / det, dxl / det};
    return det != 0;
  };
  Matrix2 inv_j;
  jacobian_inverse(lam, phi, f, inv_j);
  auto newton_step = [&](const Xy& fc) {
    const double rx = fc.x - x;
    const double ry = fc.y - y;
    // The residual is forward minus target, so the correction is subtracted; the cap limits how
    // far a poor Jacobian can throw the iterate.
    const double dl = std::clamp(inv_j.a * rx + inv_j.b * ry, -kMaxStep, kMaxStep);
    const double dp = std::clamp(inv_j.c * rx + inv_j.d * ry, -kMaxStep, kMaxStep);
    lam = std::clamp(lam - dl, -kPi, kPi);
    phi = std::clamp(phi - dp, -kHalfPi, kHalfPi);
  };
  newton_step(f);
  for (int i = 0; i < kMaxEvaluations; ++i) {
    f = ellipsoidal_fwd(lam, phi);
    const double rx = std::fabs(f.x - x);
    const double ry = std::fabs(f.y - y);
    if (rx < kResidualTol && ry < kResidualTol) return Xy{lam, phi};
    // Below 1e-6 the old Jacobian still serves and saves two forwards; a residual of 1e-4 gets a
    // new one at the current point.
    if (rx > kJacobianRedo || ry > kJacobianRedo) jacobian_inverse(lam, phi, f, inv_j);
    newton_step(f);
  }
  return outside_domain();
}

engine::OpResult<DualXy> Cass::fwd_dual(Dual lam, Dual phi) const {
  if (en) return not_supported();
  return DualXy{asin(cos(phi) * sin(lam)), atan2(tan(phi), cos(lam)) - phi0};
}

engine::OpResult<DualXy> Cass::inv_dual(Dual, Dual) const { return not_supported(); }

std::string Cass::fmt() const {
  engine::DebugText t("Cass");
  t.field("es", es).field("m0", m0).raw("en", optional_text(en)).field("phi0", phi0).field("hyperbolic", hyperbolic);
  return t.str();
}

engine::OpResult<engine::OperationSetup> cass_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  Cass c;
  c.hyperbolic = ctx.params.get_bool("hyperbolic");
  c.es = ell.es;
  // On the sphere en stays empty and m0 stays 0, because phi0 itself is the offset there. m0 needs
  // the same en as the forward, or the origin would not land on y = 0.
  if (ell.es != 0) {
    MERIDRA_TRY(auto en, engine::enfn(ell.n));
    c.m0 = engine::mlfn(ctx.phi0, std::sin(ctx.phi0), std::cos(ctx.phi0), en);
    c.en = en;
  }
  c.phi0 = ctx.phi0;
  return from_state(c);
}

}  // namespace meridra::projections
