#include "engine/core/simd/simd_level.hpp"

namespace meridra::engine::simd {

bool level_supported(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::Scalar: return true;
    case SimdLevel::Avx2: return __builtin_cpu_supports("avx2");
    case SimdLevel::Avx512: return __builtin_cpu_supports("avx512f");
  }
  return false;
}

SimdLevel best_level() noexcept {
  static const SimdLevel level = level_supported(SimdLevel::Avx512) ? SimdLevel::Avx512
                                 : level_supported(SimdLevel::Avx2) ? SimdLevel::Avx2
                                                                    : SimdLevel::Scalar;
  return level;
}

std::size_t lanes_of(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::Avx2: return 4;
    case SimdLevel::Avx512: return 8;
    case SimdLevel::Scalar: break;
  }
  return 1;
}

}  // namespace meridra::engine::simd
