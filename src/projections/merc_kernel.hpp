// The Mercator projection written once over the lanes of one instruction set: the northing is the
// isometric latitude, the inverse goes back through the conformal latitude's series. Included only by the
// per-level kernel files after engine/core/simd/lanes.hpp; see merc_batch.hpp.
#pragma once

#include "engine/core/angles.hpp"
#include "engine/core/simd/lanes.hpp"
#include "projections/conformal_lanes.hpp"
#include "projections/merc_batch.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

using engine::kHalfPi;

inline void merc_fwd(const MercCoeffs& k, V& x, V& y, M& bad) {
  bad = vabs(vabs(y) - kHalfPi) < kMercPoleEps;
  V s, c;
  vsincos(y, s, c);
  x = k.k0 * x;
  y = k.k0 * isometric_latitude(s, c, k.e);
}

inline void merc_inv(const MercCoeffs& k, V& x, V& y) {
  y = latitude_of_isometric(y / k.k0, k.cgb);
  x = x / k.k0;
}

inline void merc_fwd_block(const MercCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                           std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M& bad) { merc_fwd(k, v[0], v[1], bad); });
}

inline void merc_inv_block(const MercCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                           std::uint8_t* failed) {
  run_lanes({x, y}, state, n, failed, [&k](V (&v)[2], M&) { merc_inv(k, v[0], v[1]); });
}

extern const MercKernels kMercKernels;
const MercKernels kMercKernels{merc_fwd_block, merc_inv_block};

}  // namespace meridra::projections::MERIDRA_LANES_NS
