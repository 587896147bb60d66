// The Helmert transformation at a fixed epoch written once over the lanes of one instruction set;
// included only by the per-level kernel files after engine/core/simd/lanes.hpp (see helmert_batch.hpp).
// The sums run in the order of helmert.cpp's point formulas.
#pragma once

#include "engine/core/simd/lanes.hpp"
#include "transformations/transformations/helmert_batch.hpp"

namespace meridra::transformations::MERIDRA_LANES_NS {

using namespace meridra::engine::simd::MERIDRA_LANES_NS;

inline void helmert_fwd(const HelmertCoeffs& k, V& x, V& y, V& z) {
  if (k.translation_only) {
    x = x + k.t[0], y = y + k.t[1], z = z + k.t[2];
    return;
  }
  const V v0 = x - k.refp[0], v1 = y - k.refp[1], v2 = z - k.refp[2];
  const auto& r = k.r;
  x = k.t[0] + k.m * (r[0][0] * v0 + r[0][1] * v1 + r[0][2] * v2);
  y = k.t[1] + k.m * (r[1][0] * v0 + r[1][1] * v1 + r[1][2] * v2);
  z = k.t[2] + k.m * (r[2][0] * v0 + r[2][1] * v1 + r[2][2] * v2);
}

inline void helmert_inv(const HelmertCoeffs& k, V& x, V& y, V& z) {
  if (k.translation_only) {
    x = x - k.t[0], y = y - k.t[1], z = z - k.t[2];
    return;
  }
  const V v0 = (x - k.t[0]) / k.m, v1 = (y - k.t[1]) / k.m, v2 = (z - k.t[2]) / k.m;
  const auto& r = k.r_inv;
  x = k.refp[0] + (r[0][0] * v0 + r[0][1] * v1 + r[0][2] * v2);
  y = k.refp[1] + (r[1][0] * v0 + r[1][1] * v1 + r[1][2] * v2);
  z = k.refp[2] + (r[2][0] * v0 + r[2][1] * v1 + r[2][2] * v2);
}

inline void helmert_fwd_block(const HelmertCoeffs& k, double* x, double* y, double* z, const std::uint8_t* state,
                              std::size_t n) {
  run_lanes({x, y, z}, state, n, nullptr, [&k](V (&v)[3], M&) { helmert_fwd(k, v[0], v[1], v[2]); });
}

inline void helmert_inv_block(const HelmertCoeffs& k, double* x, double* y, double* z, const std::uint8_t* state,
                              std::size_t n) {
  run_lanes({x, y, z}, state, n, nullptr, [&k](V (&v)[3], M&) { helmert_inv(k, v[0], v[1], v[2]); });
}

extern const HelmertKernels kHelmertKernels;
const HelmertKernels kHelmertKernels{helmert_fwd_block, helmert_inv_block};

}  // namespace meridra::transformations::MERIDRA_LANES_NS
