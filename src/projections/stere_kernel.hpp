// The stereographic projection written once over the lanes of one instruction set. The polar aspects on
// the ellipsoid: the radius from the origin's pole is akm1 exp(-psi) of the isometric latitude psi
// counted towards that pole, and the inverse goes back from psi through the conformal latitude's series.
// The oblique and equatorial aspects on the ellipsoid project the conformal sphere: the conformal
// latitude from the geographic one by its series, and back by the inverse series. The sphere projects
// the latitude itself. The half angle of the distance from the origin, whose tangent the radius is,
// gives the sine and cosine of the distance without trigonometry. Included only by the per-level kernel
// files after engine/core/simd/lanes.hpp; see stere_batch.hpp. The aspect is one for the whole block.
#pragma once

#include "engine/core/angles.hpp"
#include "engine/core/simd/lanes.hpp"
#include "projections/azimuthal_lanes.hpp"
#include "projections/conformal_lanes.hpp"
#include "projections/stere_batch.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

using engine::kHalfPi;
using engine::kQuarterPi;

// Within this of the origin's pole the point is the pole itself.
inline constexpr double kSterePoleTol = 1e-15;
// On the sphere, within this of the opposite pole a polar aspect has no image.
inline constexpr double kStereSpherePoleTol = 1e-8;
inline constexpr double kStereEps10 = 1e-10;
inline void stere_fwd_polar_ellipsoid(const StereCoeffs& k, V& x, V& y) {
  // The latitude counted towards the pole (sign changes are exact).
  const V phi = k.pole * y;
  V s, c;
  vsincos(phi, s, c);
  const V rho = select(vabs(phi - kHalfPi) < kSterePoleTol, splat(0.0),
                       k.akm1 * vexp(-isometric_latitude(s, c, k.e)));
  V sl, cl;
  vsincos(x, sl, cl);
  x = rho * sl;
  y = -k.pole * (rho * cl);
}

inline void stere_inv_polar_ellipsoid(const StereCoeffs& k, V& x, V& y) {
  const V yp = -k.pole * y;
  const V rho = vsqrt(x * x + y * y);
  const V phi = latitude_of_isometric(-vlog(rho / k.akm1), k.cgb);
  // At the pole the longitude is 0 (atan2 would give pi for a northing of -0).
  x = select((x == 0.0) & (yp == 0.0), splat(0.0), vatan2(x, yp));
  y = k.pole * phi;
}

// Every aspect but the polar ones on the ellipsoid.
inline void stere_fwd_other(const StereCoeffs& k, V& x, V& y, M& bad) {
  const V phi = y;
  V sl, cl;
  vsincos(x, sl, cl);
  if (k.aspect == StereAspect::Polar) {
    // The sphere: the radius is akm1 tan(pi/4 -+ phi/2) about the north (south) pole.
    const bool north = k.pole > 0;
    bad = vabs(phi + (north ? kHalfPi : -kHalfPi)) < kStereSpherePoleTol;
    V s, c;
    vsincos(north ? kQuarterPi - 0.5 * phi : kQuarterPi + 0.5 * phi, s, c);
    const V t = k.akm1 * (s / c);
    x = t * sl;
    y = north ? -t * cl : t * cl;
    return;
  }
  V sx, cx;
  vsincos(phi, sx, cx);
  // The conformal latitude's sine and cosine.
  if (!k.spherical) shift_by_series(sx, cx, k.cbg);
  // The antipode of the origin has no image: the sphere fails within rounding's reach of it, the
  // ellipsoid where the denominator is 0.
  V a;
  if (k.aspect == StereAspect::Obliq) {
    const V d = 1.0 + k.sinx1 * sx + k.cosx1 * cx * cl;
    if (k.spherical) {
      bad = d <= kStereEps10;
      a = k.akm1 / d;
    } else {
      const V dc = k.cosx1 * d;
      bad = dc == 0.0;
      a = k.akm1 / dc;
    }
    x = a * cx * sl;
    y = a * (k.cosx1 * sx - k.sinx1 * cx * cl);
    return;
  }
  const V d = 1.0 + cx * cl;
  bad = k.spherical ? d <= kStereEps10 : d == 0.0;
  a = k.akm1 / d;
  x = a * cx * sl;
  y = a * sx;
}

inline void stere_inv_other(const StereCoeffs& k, V& x, V& y) {
  const V rho = vsqrt(x * x + y * y);
  if (k.spherical) {
    // The distance from the origin is c = 2 atan(rho / akm1).
    const M centre = rho <= kStereEps10;
    const V u = rho / k.akm1;
    if (k.aspect == StereAspect::Polar) {
      const bool north = k.pole > 0;
      const V yp = north ? -y : y;
      const V c = 2.0 * vatan(u);
      const V phi = north ? kHalfPi - c : c - kHalfPi;
      y = select(centre, splat(k.phi0), phi);
      x = azimuth_or_zero((x == 0.0) & (yp == 0.0), x, yp);
      return;
    }
    V sc, cc;
    double_angle_of_tangent(u, sc, cc);
    if (k.aspect == StereAspect::Obliq) {
      const V sin_phi = select(centre, splat(k.sinx1), clamp_unit(cc * k.sinx1 + y * sc * k.cosx1 / rho));
      const V cp = cc - k.sinx1 * sin_phi;
      x = azimuth_or_zero((cp == 0.0) & (x == 0.0), x * sc * k.cosx1, cp * rho);
      y = select(centre, splat(k.phi0), vasin(sin_phi));
      return;
    }
    const V sin_phi = select(centre, splat(0.0), clamp_unit(y * sc / rho));
    x = azimuth_or_zero((cc == 0.0) & (x == 0.0), x * sc, cc * rho);
    y = vasin(sin_phi);
    return;
  }
  // The ellipsoid through the conformal sphere: the distance there is tp = 2 atan(rho cos chi1 / akm1);
  // then the conformal latitude chi of the point, and the geographic latitude of chi.
  V sp, cp;
  double_angle_of_tangent(rho * k.cosx1 / k.akm1, sp, cp);
  const V sin_chi = clamp_unit(select(rho == 0.0, cp * k.sinx1, cp * k.sinx1 + y * sp * k.cosx1 / rho));
  const V cos_chi = vsqrt((1.0 - sin_chi) * (1.0 + sin_chi));
  const V phi = vasin(sin_chi) + clenshaw_sin_sum6(sin_chi, cos_chi, k.cgb);
  const V xp = x * sp;
  const V yp = rho * k.cosx1 * cp - y * k.sinx1 * sp;
  x = azimuth_or_zero((xp == 0.0) & (yp == 0.0), xp, yp);
  y = phi;
}

inline void stere_fwd_block(const StereCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed) {
  if (k.aspect == StereAspect::Polar && !k.spherical) {
    return run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M&) { stere_fwd_polar_ellipsoid(k, v[0], v[1]); });
  }
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { stere_fwd_other(k, v[0], v[1], bad); });
}

inline void stere_inv_block(const StereCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed) {
  if (k.aspect == StereAspect::Polar && !k.spherical) {
    return run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M&) { stere_inv_polar_ellipsoid(k, v[0], v[1]); });
  }
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M&) { stere_inv_other(k, v[0], v[1]); });
}

extern const StereKernels kStereKernels;
const StereKernels kStereKernels{stere_fwd_block, stere_inv_block};

}  // namespace meridra::projections::MERIDRA_LANES_NS
