// The Lambert azimuthal equal-area projection written once over the lanes of one instruction set. On the
// ellipsoid the point goes to the authalic sphere through the authalic latitude's series and is
// projected there; the inverse comes back from the sine of the authalic latitude, which the azimuthal
// geometry gives directly, through the inverse series. Included only by the per-level kernel files after
// engine/core/simd/lanes.hpp; see laea_batch.hpp. The branches of the point formulas become selections,
// so each lane gets their value; the aspect is one for the whole block.
#pragma once

#include "engine/core/angles.hpp"
#include "engine/core/simd/lanes.hpp"
#include "projections/conformal_lanes.hpp"
#include "projections/laea_batch.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

using engine::kHalfPi;
using engine::kQuarterPi;

inline constexpr double kLaeaEps = 1e-10;
// Below this the polar radius is the pole itself.
inline constexpr double kLaeaPoleQ = 1e-15;

inline bool laea_polar(const LaeaCoeffs& k) { return k.aspect == LaeaAspect::NPole || k.aspect == LaeaAspect::SPole; }

// The azimuthal step shared by the sphere and the authalic sphere, equatorial or oblique: from sine and
// cosine of the (authalic) latitude and of the longitude to the plane. A point at the antipode of the
// origin has no image; the sphere fails on d <= eps, the ellipsoid on |d| < eps (d is never below
// rounding's reach of 0).
inline void laea_fwd_azimuthal(const LaeaCoeffs& k, V sb, V cb, V sl, V cl, V& x, V& y, M& bad) {
  const bool equit = k.aspect == LaeaAspect::Equit;
  const V d = equit ? 1.0 + cb * cl : 1.0 + k.sinb1 * sb + k.cosb1 * cb * cl;
  bad = k.spherical ? d <= kLaeaEps : vabs(d) < kLaeaEps;
  const V f = vsqrt(2.0 / d);
  x = k.xmf * f * cb * sl;
  y = equit ? k.ymf * f * sb : k.ymf * f * (k.cosb1 * sb - k.sinb1 * cb * cl);
}

inline void laea_fwd(const LaeaCoeffs& k, V& x, V& y, M& bad) {
  const V phi = y;
  V sl, cl;
  vsincos(x, sl, cl);
  if (laea_polar(k)) bad = vabs(phi + k.phi0) < kLaeaEps;
  const bool north = k.aspect == LaeaAspect::NPole;
  if (k.spherical && laea_polar(k)) {
    V s, c;
    vsincos(kQuarterPi - phi * 0.5, s, c);
    const V t = 2.0 * (north ? s : c);
    x = t * sl;
    y = north ? -(t * cl) : t * cl;
    return;
  }
  V sb, cb;
  vsincos(phi, sb, cb);
  // The authalic latitude's sine and cosine.
  if (!k.spherical) shift_by_series(sb, cb, k.to_authalic);
  if (!laea_polar(k)) {
    laea_fwd_azimuthal(k, sb, cb, sl, cl, x, y, bad);
    return;
  }
  // q = qp (1 -+ sin beta): on the pole's side as qp cos^2 beta / (1 +- sin beta), which keeps its
  // relative accuracy up to the pole where the difference would cancel.
  const V near_side = north ? sb : -sb;
  const V q = select(near_side > 0.0, k.qp * (cb * cb) / (1.0 + near_side), k.qp - k.qp * near_side);
  const V b = select(q < kLaeaPoleQ, splat(0.0), vsqrt(q));
  x = b * sl;
  y = north ? -(b * cl) : b * cl;
}

// atan2(num, den), 0 where both are zeros of any sign (the centre of the projection).
inline V laea_azimuth(V num, V den) { return select((num == 0.0) & (den == 0.0), splat(0.0), vatan2(num, den)); }

// The sphere's inverse. With h = rho/2 the angular distance from the origin is z = 2 asin(h), so
// sin z = 2 h sqrt(1 - h^2) and cos z = 1 - 2 h^2 need no trigonometry.
inline void laea_inv_sphere(const LaeaCoeffs& k, V& x, V& y, M& bad) {
  const V rh = vsqrt(x * x + y * y);
  const V h = rh * 0.5;
  bad = h > 1.0;
  if (laea_polar(k)) {
    const V z = 2.0 * vasin(h);
    if (k.aspect == LaeaAspect::NPole) {
      x = laea_azimuth(x, -y);
      y = kHalfPi - z;
    } else {
      x = laea_azimuth(x, y);
      y = z - kHalfPi;
    }
    return;
  }
  const V sz = 2.0 * h * vsqrt((1.0 - h) * (1.0 + h));
  const V cz = 1.0 - 2.0 * (h * h);
  const M centre = rh <= kLaeaEps;
  const bool equit = k.aspect == LaeaAspect::Equit;
  V sin_phi = equit ? y * sz / rh : cz * k.sinb1 + y * sz * k.cosb1 / rh;
  sin_phi = select(sin_phi > 1.0, splat(1.0), select(sin_phi < -1.0, splat(-1.0), sin_phi));
  // The centre is the origin (the equator's, 0, in the equatorial aspect).
  const double centre_phi = equit ? 0.0 : k.phi0;
  sin_phi = select(centre, splat(equit ? 0.0 : k.sinb1), sin_phi);
  const V num = equit ? x * sz : x * sz * k.cosb1;
  const V den = equit ? rh * cz : (cz - sin_phi * k.sinb1) * rh;
  x = laea_azimuth(num, den);
  y = select(centre, splat(centre_phi), vasin(sin_phi));
}

// The ellipsoid's inverse: the authalic latitude from the plane, then the geographic latitude through the
// inverse series on it.
inline void laea_inv_ellipsoid(const LaeaCoeffs& k, V& x, V& y, M& bad) {
  if (laea_polar(k)) {
    // With t = (x^2 + y^2) / qp = 1 - sin beta, counted from the origin's pole: cos beta = sqrt(t (2 - t))
    // and beta = pi/2 - 2 asin(sqrt(t / 2)), both accurate next to the pole. Beyond t = 2, the image of
    // the opposite pole, there is no latitude.
    const bool south = k.aspect == LaeaAspect::SPole;
    const V yp = south ? y : -y;
    const V q = x * x + yp * yp;
    const M centre = q == 0.0;
    const V t = q / k.qp;
    bad = t > 2.0;
    const V beta = kHalfPi - 2.0 * vasin(vsqrt(t * 0.5));
    const V cos_beta = vsqrt(t * (2.0 - t));
    const V sin_beta = 1.0 - t;
    const V phi = beta + clenshaw_sin_sum6(sin_beta, cos_beta, k.from_authalic);
    x = select(centre, splat(0.0), vatan2(x, yp));
    y = select(centre, splat(k.phi0), south ? -phi : phi);
    return;
  }
  const V xs = x / k.dd;
  const V ys = y * k.dd;
  const V rho = vsqrt(xs * xs + ys * ys);
  const M centre = rho < kLaeaEps;
  const V sv = rho / (2.0 * k.rq);
  bad = negate(centre) & (sv > 1.0);
  // The angular distance on the authalic sphere is c = 2 asin(sv).
  const V sc = 2.0 * sv * vsqrt((1.0 - sv) * (1.0 + sv));
  const V cc = 1.0 - 2.0 * (sv * sv);
  const bool equit = k.aspect == LaeaAspect::Equit;
  V sin_beta = equit ? ys * sc / rho : cc * k.sinb1 + ys * sc * k.cosb1 / rho;
  const V den = equit ? rho * cc : rho * k.cosb1 * cc - ys * k.sinb1 * sc;
  // Rounding may carry the sine a unit beyond 1 next to a pole: the pole.
  sin_beta = select(sin_beta > 1.0, splat(1.0), select(sin_beta < -1.0, splat(-1.0), sin_beta));
  sin_beta = select(centre, splat(0.0), sin_beta);
  const V cos_beta = vsqrt((1.0 - sin_beta) * (1.0 + sin_beta));
  const V phi = vasin(sin_beta) + clenshaw_sin_sum6(sin_beta, cos_beta, k.from_authalic);
  x = select(centre, splat(0.0), vatan2(xs * sc, den));
  y = select(centre, splat(k.phi0), phi);
}

inline void laea_inv(const LaeaCoeffs& k, V& x, V& y, M& bad) {
  if (k.spherical) return laea_inv_sphere(k, x, y, bad);
  laea_inv_ellipsoid(k, x, y, bad);
}

inline void laea_fwd_block(const LaeaCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                           std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { laea_fwd(k, v[0], v[1], bad); });
}

inline void laea_inv_block(const LaeaCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                           std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { laea_inv(k, v[0], v[1], bad); });
}

extern const LaeaKernels kLaeaKernels;
const LaeaKernels kLaeaKernels{laea_fwd_block, laea_inv_block};

}  // namespace meridra::projections::MERIDRA_LANES_NS
