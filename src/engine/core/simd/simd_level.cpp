#include "engine/core/simd/simd_level.hpp"

#include <cstdlib>
#include <string_view>

namespace meridra::engine::simd {

bool level_supported(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::Scalar: return true;
    case SimdLevel::Avx2: return __builtin_cpu_supports("avx2");
    case SimdLevel::Avx512: return __builtin_cpu_supports("avx512f");
  }
  return false;
}

namespace {

// MERIDRA_SIMD=scalar|avx2|avx512 caps the level (to measure the narrower kernels on a wide processor);
// a level the processor lacks, or any other text, leaves the widest supported one.
SimdLevel find_best_level() noexcept {
  SimdLevel cap = SimdLevel::Avx512;
  if (const char* env = std::getenv("MERIDRA_SIMD")) {
    const std::string_view text(env);
    if (text == "scalar") cap = SimdLevel::Scalar;
    if (text == "avx2") cap = SimdLevel::Avx2;
  }
  for (int level = static_cast<int>(cap); level > 0; --level) {
    if (level_supported(static_cast<SimdLevel>(level))) return static_cast<SimdLevel>(level);
  }
  return SimdLevel::Scalar;
}

}  // namespace

SimdLevel best_level() noexcept {
  static const SimdLevel level = find_best_level();
  return level;
}

std::size_t lanes_of(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::Avx2: return 4;
    case SimdLevel::Avx512: return 8;
    case SimdLevel::Scalar: break;
  }
  return 2;
}

}  // namespace meridra::engine::simd
