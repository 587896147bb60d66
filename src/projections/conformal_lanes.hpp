// The auxiliary latitudes over the lanes of one instruction set, for the kernels of the conformal
// projections (transverse Mercator, Mercator, Lambert conformal conic, stereographic) and of the
// equal-area azimuthal: Clenshaw's sum of a sine series, an auxiliary latitude's sine and cosine from a
// geographic one's, the isometric latitude of a geographic one, and the geographic latitude of an
// isometric one through the conformal latitude's Fourier series. Included only by kernel files, after
// engine/core/simd/lanes.hpp.
#pragma once

#include <array>

#include "engine/core/simd/lanes.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

using namespace meridra::engine::simd::MERIDRA_LANES_NS;

// sum_k a_k sin(2k zeta) by Clenshaw's recurrence, from sin and cos of zeta. The sum c - b2 is formed
// apart: it does not wait for the step before, so each step waits for one product and one sum only.
inline V clenshaw_sin_sum6(V sin_zeta, V cos_zeta, const std::array<double, 6>& c) {
  V x = 2 * (cos_zeta - sin_zeta) * (cos_zeta + sin_zeta);
  V b1 = splat(0), b2 = splat(0);
#pragma GCC unroll 6
  for (int i = 5; i >= 0; --i) {
    V b0 = x * b1 + (c[i] - b2);
    b2 = b1;
    b1 = b0;
  }
  return 2 * sin_zeta * cos_zeta * b1;
}

// From sine and cosine of a latitude phi to those of the auxiliary latitude phi + delta, delta the sum of
// the series c on phi (a few thousandths of a radian at most): by the sum formulas with the sine and
// cosine of the small delta, cheaper than a second reduction and as accurate.
inline void shift_by_series(V& s, V& c, const std::array<double, 6>& coeffs) {
  const V delta = clenshaw_sin_sum6(s, c, coeffs);
  V sd, cd;
  vsincos_small(delta, sd, cd);
  const V s0 = s;
  s = s0 * cd + c * sd;
  c = c * cd - s0 * sd;
}

// The isometric latitude of the sphere, asinh(tan phi), from sin and cos of phi (cos >= 0):
// log1p(g + g |s| / (1 + c)) with g = |s| / c, signed: a sum of positive terms, so it keeps its relative
// accuracy from the equator to the pole (where c is tiny but not 0).
inline V sphere_isometric_latitude(V s, V c) {
  const V a = vabs(s);
  const V g = a / c;
  return elementary::with_sign_of(vlog1p(g + g * a / (1.0 + c)), s);
}

// The isometric latitude psi = asinh(tan phi) - e atanh(e sin phi) from sin and cos of phi (cos >= 0).
inline V isometric_latitude(V s, V c, double e) { return sphere_isometric_latitude(s, c) - e * vatanh(e * s); }

// Beyond this isometric latitude tanh is 1 and the latitude the pole to the last bit (already from 19 on).
inline constexpr double kMaxIsometric = 40.0;

// The geographic latitude of the isometric latitude psi: the conformal latitude chi = atan(sinh psi), whose
// sine and cosine are tanh psi and 1/cosh psi, and the series cgb (conformal -> geographic) on it.
inline V latitude_of_isometric(V psi, const std::array<double, 6>& cgb) {
  const V p =
      select(psi > kMaxIsometric, splat(kMaxIsometric), select(psi < -kMaxIsometric, splat(-kMaxIsometric), psi));
  V sh, ch;
  vsinhcosh_small(p, sh, ch);
  const V chi = vatan(sh);
  return chi + clenshaw_sin_sum6(sh / ch, 1.0 / ch, cgb);
}

}  // namespace meridra::projections::MERIDRA_LANES_NS
