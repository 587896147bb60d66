// Companion forms of the transverse Mercator states: the ellipsoidal inverses give values only (their
// derivatives are 0); the spherical form differentiates the closed formulas and refines its inverse.
#include <cmath>

#include "engine/core/angles.hpp"
#include "projections/dual_refine.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {

using engine::Dual;
using engine::DualPair;

using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;

namespace {

using engine::kHalfPi;
using engine::kPi;

// Runs the plain inverse on the values alone. The derivatives carried by x and y are dropped, and
// an error from inv is passed on.
template <class S>
OpResult<DualPair> value_only_inverse(const S& s, Dual x, Dual y) {
  MERIDRA_TRY(engine::Coord2 lp, s.inv(engine::Coord2{x.v, y.v}));
  return DualPair{Dual::constant(lp.x), Dual::constant(lp.y)};
}

}  // namespace

OpResult<DualPair> ExactTmerc::inv_dual(Dual x, Dual y) const { return value_only_inverse(*this, x, y); }
OpResult<DualPair> ApproxTmerc::inv_dual(Dual x, Dual y) const { return value_only_inverse(*this, x, y); }
OpResult<DualPair> AutoTmerc::inv_dual(Dual x, Dual y) const { return value_only_inverse(*this, x, y); }

// Follows the same steps and branches as fwd, so a change to one belongs in the other. Branches
// are chosen on the values, while the derivatives travel along in the Dual arithmetic.
OpResult<DualPair> SphericalTmerc::fwd_dual(Dual lam, Dual phi) const {
  Dual c = cos(phi);
  Dual b = c * sin(lam);
  if (!(std::fabs(std::fabs(b.v) - 1) > 1e-10)) return common::Err{OpError(OpErrorKind::OutsideProjectionDomain)};
  Dual x = half_k0 * log((1 + b) / (1 - b));
  Dual a;
  if (c.v == 1) {
    a = Dual::constant(std::fabs(lam.v) > kHalfPi ? kPi : 0.0);
  } else {
    Dual v = c * cos(lam) / sqrt(1 - b * b);
    if (std::fabs(v.v) >= 1) {
      if (std::fabs(v.v) - 1 > 1e-10) return common::Err{OpError(OpErrorKind::OutsideProjectionDomain)};
      // The derivative of acos is infinite at the ends of its range, so the angle is a constant
      // here.
      a = Dual::constant(0);
    } else {
      a = acos(v);
    }
  }
  if (phi.v < 0) a = -a;
  return DualPair{x, k0 * (a - phi0)};
}

// The closed formulas of inv, on plain doubles, give only a starting point.
OpResult<DualPair> SphericalTmerc::inv_dual(Dual x, Dual y) const {
  double h = std::exp(x.v / k0);
  if (h == 0) return common::Err{OpError(OpErrorKind::OutsideProjectionDomain)};
  double g = (h - 1 / h) / 2;
  double d = y.v / k0 + phi0;
  double cd = std::cos(d);
  double phi = std::copysign(std::asin(std::sqrt((1 - cd * cd) / (1 + g * g))), d);
  double lam = (g == 0 && cd == 0) ? 0.0 : std::atan2(g, cd);
  // The refinement gets fwd_dual as its forward function, the target x and y as values, and the
  // closed solution as its start, so the result has to agree with fwd_dual.
  return refine_inverse_dual([this](Dual l, Dual p) { return fwd_dual(l, p); }, x.v, y.v, lam, phi);
}

}  // namespace meridra::projections
