// Which instruction set the batch kernels run on: the widest this processor has (AVX-512, then AVX2,
// else scalar), found once. The kernels of every level give the same bits, so the choice changes speed
// only; tests run each supported level against the others.
#pragma once

#include <cstddef>

namespace meridra::engine::simd {

enum class SimdLevel { Scalar = 0, Avx2 = 1, Avx512 = 2 };

// Whether this processor runs the kernels of a level.
bool level_supported(SimdLevel level) noexcept;
// The widest supported level, or the one the environment variable MERIDRA_SIMD (scalar, avx2, avx512)
// caps it to, for measuring.
SimdLevel best_level() noexcept;
// Points per kernel call at a level: 1, 4 or 8.
std::size_t lanes_of(SimdLevel level) noexcept;

// The entry of `level` (0 scalar, 1 AVX2, 2 AVX-512) in a table of one entry per level; none for a
// level out of range or one this processor lacks.
template <class T>
const T* supported_entry(const T* const (&by_level)[3], int level) noexcept {
  if (level < 0 || level > 2 || !level_supported(static_cast<SimdLevel>(level))) return nullptr;
  return by_level[level];
}

}  // namespace meridra::engine::simd
