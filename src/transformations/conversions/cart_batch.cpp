/*
 * Chooses the cartesian kernels for a block of points: fewer than four take level 0, larger blocks
 * the best level, which is looked up on first use and kept for later calls.
 */
#include "transformations/conversions/cart_batch.hpp"

#include "engine/core/simd/simd_level.hpp"

namespace meridra::transformations {

const CartKernels* cart_kernels_by_level(int level) {
  static const CartKernels* const kByLevel[3] = {&lanes1::kCartKernels, &lanes4::kCartKernels,
                                                 &lanes8::kCartKernels};
  return engine::simd::supported_entry(kByLevel, level);
}

const CartKernels& cart_kernels_for(std::size_t n) {
  static const CartKernels& best = *cart_kernels_by_level(static_cast<int>(engine::simd::best_level()));
  return n < 4 ? *cart_kernels_by_level(0) : best;
}

}  // namespace meridra::transformations
