// The polar stereographic on the ellipsoid written once over the lanes of one instruction set: the
// radius from the origin's pole is akm1 exp(-psi) of the isometric latitude psi counted towards that
// pole, and the inverse goes back from psi through the conformal latitude's series. Included only by the
// per-level kernel files after engine/core/simd/lanes.hpp; see stere_batch.hpp.
#pragma once

#include "engine/core/simd/lanes.hpp"
#include "projections/conformal_lanes.hpp"
#include "projections/stere_batch.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

// Within this of the origin's pole the point is the pole itself.
inline constexpr double kSterePoleTol = 1e-15;
inline constexpr double kStereHalfPi = 1.5707963267948966;

inline void stere_fwd(const StereCoeffs& k, V& x, V& y) {
  // The latitude counted towards the pole (sign changes are exact).
  const V phi = k.pole * y;
  V s, c;
  vsincos(phi, s, c);
  const V rho = select(vabs(phi - kStereHalfPi) < kSterePoleTol, splat(0.0),
                       k.akm1 * vexp(-isometric_latitude(s, c, k.e)));
  V sl, cl;
  vsincos(x, sl, cl);
  x = rho * sl;
  y = -k.pole * (rho * cl);
}

inline void stere_inv(const StereCoeffs& k, V& x, V& y) {
  const V yp = -k.pole * y;
  const V rho = vsqrt(x * x + y * y);
  const V phi = latitude_of_isometric(-vlog(rho / k.akm1), k.cgb);
  // At the pole the longitude is 0 (atan2 would give pi for a northing of -0).
  x = select((x == 0.0) & (yp == 0.0), splat(0.0), vatan2(x, yp));
  y = k.pole * phi;
}

inline void stere_fwd_block(const StereCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M&) { stere_fwd(k, v[0], v[1]); });
}

inline void stere_inv_block(const StereCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M&) { stere_inv(k, v[0], v[1]); });
}

extern const StereKernels kStereKernels;
const StereKernels kStereKernels{stere_fwd_block, stere_inv_block};

}  // namespace meridra::projections::MERIDRA_LANES_NS
