// The exact transverse Mercator (Poder/Engsager: Krüger series of order 6 through the conformal
// latitude) written once over the lanes of one instruction set. Included only by the per-level kernel
// files after engine/core/simd/lanes.hpp; see tmerc_batch.hpp. Branches of the scalar formulas become
// selections between both sides, computed for every lane, so each lane gets the scalar formula's value.
#pragma once

#include "engine/core/simd/lanes.hpp"
#include "projections/conformal_lanes.hpp"
#include "projections/tmerc_batch.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

using namespace meridra::engine::simd::MERIDRA_LANES_NS;

// Beyond this imaginary part of the Gauss-Krüger complex latitude the series no longer converges.
inline constexpr double kMaxCe = 2.623395162778;

// sum_k a_k sin(2k z) for the complex z = Cn + i Ce, by Clenshaw's recurrence from the highest
// coefficient down (grouped as clenshaw_sin_sum6); (re, im) out.
inline void clenshaw_complex(const std::array<double, 6>& a, V sin2cn, V cos2cn, V sinh2ce, V cosh2ce, V& re, V& im) {
  V xr = 2 * cos2cn * cosh2ce;
  V xi = -2 * sin2cn * sinh2ce;
  V b1r = splat(0), b1i = splat(0), b2r = splat(0), b2i = splat(0);
#pragma GCC unroll 6
  for (int k = 5; k >= 0; --k) {
    V br = (xr * b1r - xi * b1i) + (a[k] - b2r);
    V bi = (xr * b1i + xi * b1r) - b2i;
    b2r = b1r;
    b2i = b1i;
    b1r = br;
    b1i = bi;
  }
  V sr = sin2cn * cosh2ce;
  V si = cos2cn * sinh2ce;
  re = sr * b1r - si * b1i;
  im = sr * b1i + si * b1r;
}

inline void exact_fwd(const ExactTmercCoeffs& k, V& x, V& y, M& bad) {
  // Conformal latitude chi = phi + delta; its sine and cosine by the addition theorem, since delta is small.
  V sphi, cphi;
  vsincos(y, sphi, cphi);
  V delta = clenshaw_sin_sum6(sphi, cphi, k.cbg);
  V sd_s, sd_c;
  vsincos_small(delta, sd_s, sd_c);
  V scn = sphi * sd_c + cphi * sd_s, ccn = cphi * sd_c - sphi * sd_s;
  V sce, cce;
  vsincos(x, sce, cce);
  // On the sphere of the conformal latitude: Cn the transverse latitude, Ce the transverse isometric
  // longitude (tanh Ce = sin(lam) cos(chi)). With D^2 = 1 - (sin(lam) cos(chi))^2 = 1/cosh^2 Ce, the
  // double angles the series needs follow without further roots or transcendental calls.
  V ccn_cce = ccn * cce;
  V cn = vatan2(scn, ccn_cce);
  V ce = vatanh(sce * ccn);
  V inv_d2 = 1 / (scn * scn + ccn_cce * ccn_cce);
  V sin2cn = 2 * scn * ccn_cce * inv_d2;
  V cos2cn = 2 * ccn_cce * ccn_cce * inv_d2 - 1;
  V sinh2ce = 2 * sce * ccn * inv_d2;
  V cosh2ce = 2 * inv_d2 - 1;
  V dcx, dcy;
  clenshaw_complex(k.gtu, sin2cn, cos2cn, sinh2ce, cosh2ce, dcx, dcy);
  cn = cn + dcx;
  ce = ce + dcy;
  bad = negate(vabs(ce) <= kMaxCe);
  x = k.qn * ce;
  y = k.qn * cn + k.zb;
}

inline void exact_inv(const ExactTmercCoeffs& k, V& x, V& y, M& bad) {
  V ce = x / k.qn;
  bad = negate(vabs(ce) <= kMaxCe);
  V cn = (y - k.zb) / k.qn;
  // One sine and cosine serve twice: doubled for the series, then turned by the (small) correction; one
  // exponential likewise gives the hyperbolic functions of Ce, doubled, then shifted by the correction.
  V s0, c0;
  vsincos(cn, s0, c0);
  V e0 = vexp(ce);
  V ie0 = 1 / e0;
  V sh0 = (e0 - ie0) / 2, ch0 = (e0 + ie0) / 2;
  V dcx, dcy;
  clenshaw_complex(k.utg, 2 * s0 * c0, (c0 - s0) * (c0 + s0), 2 * sh0 * ch0, (e0 * e0 + ie0 * ie0) / 2, dcx, dcy);
  V sd_s, sd_c;
  vsincos_small(dcx, sd_s, sd_c);
  V scn = s0 * sd_c + c0 * sd_s, ccn = c0 * sd_c - s0 * sd_s;
  V shd, chd;
  vsinhcosh_small(dcy, shd, chd);
  V shce = sh0 * chd + ch0 * shd, chce = ch0 * chd + sh0 * shd;
  V lam = vatan2(shce, ccn);
  // Back on the sphere: chi from (sin Cn, hypot(sinh Ce, cos Cn)), whose length is cosh Ce.
  V m = vsqrt(shce * shce + ccn * ccn);
  V chi = vatan2(scn, m);
  V phi = chi + clenshaw_sin_sum6(scn / chce, m / chce, k.cgb);
  x = lam;
  y = phi;
}

inline void exact_fwd_block(const ExactTmercCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { exact_fwd(k, v[0], v[1], bad); });
}

inline void exact_inv_block(const ExactTmercCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { exact_inv(k, v[0], v[1], bad); });
}

extern const TmercKernels kTmercKernels;
const TmercKernels kTmercKernels{exact_fwd_block, exact_inv_block};

}  // namespace meridra::projections::MERIDRA_LANES_NS
