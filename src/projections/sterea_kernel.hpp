// The double stereographic projection written once over the lanes of one instruction set. Forward, the
// Gauss sphere is conformal with the ellipsoid: its isometric latitude is c psi + log k of the ellipsoid's
// psi, so the sine and cosine of its latitude chi are tanh and 1/cosh of it, without trigonometry; then
// the stereographic on that sphere. The inverse: the sphere's stereographic inverse gives the sine of chi
// and, from the components of the point about the sphere's axis, its cosine, accurate up to the poles;
// their isometric latitude less log k over c is the ellipsoid's psi, whose geographic latitude the
// conformal series give. Included only by the per-level kernel files after engine/core/simd/lanes.hpp;
// see sterea_batch.hpp.
#pragma once

#include "engine/core/simd/lanes.hpp"
#include "projections/azimuthal_lanes.hpp"
#include "projections/conformal_lanes.hpp"
#include "projections/sterea_batch.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

inline void sterea_fwd(const StereaCoeffs& k, V& x, V& y, M& bad) {
  V s, c;
  vsincos(y, s, c);
  // The latitude on the Gauss sphere, through its isometric latitude (beyond kMaxIsometric the pole to
  // the last bit).
  const V w = k.c * isometric_latitude(s, c, k.e) + k.log_k;
  V sh, ch;
  vsinhcosh_small(select(w > kMaxIsometric, splat(kMaxIsometric), select(w < -kMaxIsometric, splat(-kMaxIsometric), w)),
                  sh, ch);
  const V sinc = sh / ch;
  const V cosc = 1.0 / ch;
  V sl, cl;
  vsincos(k.c * x, sl, cl);
  // The antipode of the origin has no image.
  const V d = 1.0 + k.sinc0 * sinc + k.cosc0 * cosc * cl;
  bad = d == 0.0;
  const V f = k.kr2 / d;
  x = f * cosc * sl;
  y = f * (k.cosc0 * sinc - k.sinc0 * cosc * cl);
}

inline void sterea_inv(const StereaCoeffs& k, V& x, V& y) {
  const V xs = x / k.k0;
  const V ys = y / k.k0;
  const V rho = vsqrt(xs * xs + ys * ys);
  const M centre = rho == 0.0;
  // The distance from the origin on the sphere is 2 atan(rho / r2); the azimuth's sine and cosine are
  // xs / rho and ys / rho (not defined at the centre, which is the origin).
  V sd, cd;
  double_angle_of_tangent(rho / k.r2, sd, cd);
  const V sa = xs / rho;
  const V ca = ys / rho;
  // The point about the sphere's axis: (cos chi sin lam, cos chi cos lam, sin chi).
  const V east = sa * sd;
  const V north = k.cosc0 * cd - ca * k.sinc0 * sd;
  const V sinc = select(centre, splat(k.sinc0), clamp_unit(cd * k.sinc0 + ca * sd * k.cosc0));
  const V cosc = select(centre, splat(k.cosc0), vsqrt(east * east + north * north));
  x = azimuth_or_zero(centre | ((east == 0.0) & (north == 0.0)), east, north) / k.c;
  y = latitude_of_isometric((sphere_isometric_latitude(sinc, cosc) - k.log_k) / k.c, k.cgb);
}

inline void sterea_fwd_block(const StereaCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                             std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { sterea_fwd(k, v[0], v[1], bad); });
}

inline void sterea_inv_block(const StereaCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                             std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M&) { sterea_inv(k, v[0], v[1]); });
}

extern const StereaKernels kStereaKernels;
const StereaKernels kStereaKernels{sterea_fwd_block, sterea_inv_block};

}  // namespace meridra::projections::MERIDRA_LANES_NS
