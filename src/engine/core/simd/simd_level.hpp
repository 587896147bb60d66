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
// Points per step of a level's kernels: 2, 4 or 8.
std::size_t lanes_of(SimdLevel level) noexcept;

// The two directions of an operation's kernel at one level.
template <class Kernel>
struct KernelPair {
  Kernel fwd;
  Kernel inv;
};

// One entry per level (the kernels of lanes2, lanes4, lanes8), and the choice among them.
template <class T>
class LevelTable {
 public:
  constexpr LevelTable(const T* scalar, const T* avx2, const T* avx512) noexcept : entries_{scalar, avx2, avx512} {}
  // The entry of `level` (0 scalar, 1 AVX2, 2 AVX-512); none for a level out of range or one this
  // processor lacks.
  const T* by_level(int level) const noexcept {
    if (level < 0 || level > 2 || !level_supported(static_cast<SimdLevel>(level))) return nullptr;
    return entries_[level];
  }
  // The entry for a block of n points: the scalar level's for fewer points than a wide vector holds
  // (same bits, less work), else the one of the best level.
  const T& for_block(std::size_t n) const noexcept {
    return n < 4 ? *entries_[0] : *entries_[static_cast<int>(best_level())];
  }

 private:
  const T* entries_[3];
};

}  // namespace meridra::engine::simd
