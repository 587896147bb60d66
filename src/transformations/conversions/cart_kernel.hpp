// Geodetic <-> cartesian coordinates written once over the lanes of one instruction set; included only
// by the per-level kernel files after engine/core/simd/lanes.hpp (see cart_batch.hpp). Branches of the
// formulas become selections between both sides, so each lane gets what the scalar formula gives.
#pragma once

#include "engine/core/angles.hpp"
#include "engine/core/simd/lanes.hpp"
#include "transformations/conversions/cart_batch.hpp"

namespace meridra::transformations::MERIDRA_LANES_NS {

using namespace meridra::engine::simd::MERIDRA_LANES_NS;
using engine::kHalfPi;

// Prime-vertical radius of curvature.
inline V normal_radius(const CartCoeffs& k, V sinphi) {
  if (k.es == 0.0) return splat(k.a);
  return k.a / vsqrt(1.0 - k.es * sinphi * sinphi);
}

inline void to_cartesian(const CartCoeffs& k, V& x, V& y, V& z) {
  V sinphi, cosphi, sinlam, coslam;
  vsincos(y, sinphi, cosphi);
  vsincos(x, sinlam, coslam);
  const V n = normal_radius(k, sinphi);
  const V h = z;
  x = (n + h) * cosphi * coslam;
  y = (n + h) * cosphi * sinlam;
  z = ((1.0 - k.es) * n + h) * sinphi;
}

// One correction step of the reduced latitude, exact to well below a millimetre for terrestrial
// heights; near the poles the height is measured along Z.
inline void to_geodetic(const CartCoeffs& k, V& X, V& Y, V& Z) {
  const V x = X * k.ra;
  const V y = Y * k.ra;
  const V z = Z * k.ra;
  const V p = vsqrt(x * x + y * y);

  // Direction of the reduced latitude.
  const V q = p * (1.0 - k.f);
  const V r = vsqrt(z * z + q * q);
  const M r_zero = r == 0.0;
  const V s = select(r_zero, splat(0.0), z / r);
  const V c = select(r_zero, splat(1.0), q / r);

  const V num = z + k.e2s * (1.0 - k.f) * s * s * s;
  const V den = p - k.es * c * c * c;
  const V d = vsqrt(num * num + den * den);
  const M d_zero = d == 0.0;
  V sinphi = select(d_zero, splat(0.0), num / d);
  V cosphi = select(d_zero, splat(1.0), den / d);

  const V lam = vatan2(y, x);
  // On or beyond the polar axis as seen from the reduced latitude.
  const M beyond = den <= 0.0;
  const M south = (Z < 0.0) | (Z != Z);
  const V pole_sin = select(south, splat(-1.0), splat(1.0));
  const V pole_phi = select(south, splat(-kHalfPi), splat(kHalfPi));
  cosphi = select(beyond, splat(0.0), cosphi);
  sinphi = select(beyond, pole_sin, sinphi);
  const V phi = select(beyond, pole_phi, vatan(num / den));
  const M along_normal = negate(beyond) & (cosphi >= 1e-6);
  V h = p * k.a / cosphi - normal_radius(k, sinphi);
  if (!all(along_normal)) {
    // Near the poles p / cos(phi) loses all precision.
    const double b_a = 1.0 - k.f;
    const double b_a2 = b_a * b_a;
    const V c2 = cosphi * cosphi;
    const V s2 = sinphi * sinphi;
    const V polar = vabs(Z) - k.a * vsqrt((c2 + b_a2 * b_a2 * s2) / (c2 + b_a2 * s2));
    h = select(along_normal, h, polar);
  }
  X = lam;
  Y = phi;
  Z = h;
}

inline void to_cartesian_block(const CartCoeffs& k, double* x, double* y, double* z, const std::uint8_t* state,
                               std::size_t n) {
  run_lanes({x, y, z}, state, n, nullptr, [&k](V (&v)[3], M&) { to_cartesian(k, v[0], v[1], v[2]); });
}

inline void to_geodetic_block(const CartCoeffs& k, double* x, double* y, double* z, const std::uint8_t* state,
                              std::size_t n) {
  run_lanes({x, y, z}, state, n, nullptr, [&k](V (&v)[3], M&) { to_geodetic(k, v[0], v[1], v[2]); });
}

extern const CartKernels kCartKernels;
const CartKernels kCartKernels{to_cartesian_block, to_geodetic_block};

}  // namespace meridra::transformations::MERIDRA_LANES_NS
