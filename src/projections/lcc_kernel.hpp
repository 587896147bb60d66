// The Lambert conformal conic written once over the lanes of one instruction set: the radius on the cone
// is c exp(-n psi) of the isometric latitude psi, and the inverse goes back from psi through the conformal
// latitude's series. Included only by the per-level kernel files after engine/core/simd/lanes.hpp; see
// lcc_batch.hpp. The branches of the point formulas become selections, so each lane gets their value.
#pragma once

#include "engine/core/angles.hpp"
#include "engine/core/simd/lanes.hpp"
#include "projections/conformal_lanes.hpp"
#include "projections/lcc_batch.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

using engine::kHalfPi;

// Within this of a pole the point is the cone's apex (or, on the open side, outside the domain).
inline constexpr double kLccPoleEps = 1e-10;

inline void lcc_fwd(const LccCoeffs& k, V& x, V& y, M& bad) {
  V s, c;
  vsincos(y, s, c);
  const M pole = vabs(vabs(y) - kHalfPi) < kLccPoleEps;
  bad = pole & (y * k.n <= 0.0);
  const V rho = select(pole, splat(0.0), k.c * vexp(-k.n * isometric_latitude(s, c, k.e)));
  V sn, cn;
  vsincos(x * k.n, sn, cn);
  x = k.k0 * (rho * sn);
  y = k.k0 * (k.rho0 - rho * cn);
}

inline void lcc_inv(const LccCoeffs& k, V& x, V& y, M& bad) {
  // The point seen from the apex; a southern cone (n < 0) flips the radius and both legs.
  V dx = x / k.k0;
  V dy = k.rho0 - y / k.k0;
  V rho = vsqrt(dx * dx + dy * dy);
  const M apex = rho == 0.0;
  if (k.n < 0) {
    rho = -rho;
    dx = -dx;
    dy = -dy;
  }
  const V phi = latitude_of_isometric(-vlog(rho / k.c) / k.n, k.cgb);
  // On the ellipsoid a latitude that is not a number is a point outside the domain; the sphere returns it.
  if (k.e != 0.0) bad = negate(apex) & (phi != phi);
  x = select(apex, splat(0.0), vatan2(dx, dy) / k.n);
  y = select(apex, splat(k.n > 0 ? kHalfPi : -kHalfPi), phi);
}

inline void lcc_fwd_block(const LccCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                          std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { lcc_fwd(k, v[0], v[1], bad); });
}

inline void lcc_inv_block(const LccCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                          std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { lcc_inv(k, v[0], v[1], bad); });
}

extern const LccKernels kLccKernels;
const LccKernels kLccKernels{lcc_fwd_block, lcc_inv_block};

}  // namespace meridra::projections::MERIDRA_LANES_NS
