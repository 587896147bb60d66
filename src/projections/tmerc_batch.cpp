/*
 * Looks up the pair of transverse Mercator kernels for an instruction set level; the pair for the
 * best level is found on the first call and kept for later ones.
 */
#include "projections/tmerc_batch.hpp"

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

const TmercKernels* tmerc_kernels_by_level(int level) {
  static const TmercKernels* const kByLevel[3] = {&lanes1::kTmercKernels, &lanes4::kTmercKernels,
                                                  &lanes8::kTmercKernels};
  return engine::simd::supported_entry(kByLevel, level);
}

const TmercKernels& tmerc_kernels() {
  static const TmercKernels& best = *tmerc_kernels_by_level(static_cast<int>(engine::simd::best_level()));
  return best;
}

}  // namespace meridra::projections
