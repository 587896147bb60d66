#include "projections/dual_refine.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::projections {

using engine::Dual;
using engine::DualPair;

engine::OpResult<DualPair> refine_inverse_dual(const DualForward& fwd_dual, double x, double y, double lam,
                                               double phi) {
  constexpr double kPhiLimit = 1.5707963266948965;  // pi/2 - 1e-10
  for (int i = 0; i < 50; ++i) {
    MERIDRA_TRY(DualPair f, fwd_dual(Dual::first(lam), Dual::second(phi)));
    double ex = f.x.v - x;
    double ey = f.y.v - y;
    if (ex * ex + ey * ey < 1e-10 * 1e-10) return DualPair{Dual::constant(lam), Dual::constant(phi)};
    double det = f.x.d1 * f.y.d2 - f.x.d2 * f.y.d1;
    if (std::fabs(det) < 1e-14) return common::Err{engine::OpError(engine::OpErrorKind::OutsideProjectionDomain)};
    phi = phi - (f.x.d1 * ey - f.y.d1 * ex) / det;
    phi = std::clamp(phi, -kPhiLimit, kPhiLimit);
    lam = lam - (f.y.d2 * ex - f.x.d2 * ey) / det;
  }
  return common::Err{engine::OpError(engine::OpErrorKind::NoConvergence)};
}

Dual tsfn_dual(Dual phi, Dual sinphi, double e) {
  // The cosine comes from phi, the sine from its own argument, as in the plain function.
  Dual cosphi = cos(phi);
  Dual trig = sinphi.v > 0 ? cosphi / (1 + sinphi) : (1 - sinphi) / cosphi;
  Dual d = e * sinphi;
  Dual ratio = (1 + d) / (1 - d);
  return trig * exp(e * (0.5 * log(ratio)));
}

Dual qsfn_dual(Dual sinphi, double e, double one_es) {
  // A (near) sphere, or an eccentricity that is not a number: the spherical limit 2 sin(phi).
  if (!(e >= 1e-7)) return 2.0 * sinphi;
  Dual d = e * sinphi;
  return one_es * (sinphi / (1 - d * d) + 0.5 * log((1 + d) / (1 - d)) / e);
}

}  // namespace meridra::projections
