// The Helmert transformation over arrays of points at a fixed epoch: the kernels of helmert_kernel.hpp
// compiled once per instruction set (helmert_batch_scalar/avx2/avx512.cpp). They evaluate the point
// formulas of helmert.cpp in the same order, so every level and a point alone give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::transformations {

// The parameters of one epoch as plain numbers, what the kernels read. Without rotation and scale the
// transformation is the translation alone (translation_only); else X' = t + m R (X - refp) forward and
// X = refp + R' ((X' - t) / m) inverse, R the forward matrix and R' its inverse.
struct HelmertCoeffs {
  std::array<double, 3> t{};
  std::array<double, 3> refp{};
  std::array<std::array<double, 3>, 3> r{};
  std::array<std::array<double, 3>, 3> r_inv{};
  double m = 1;
  bool translation_only = false;
};

// In place on n cartesian points; points whose state is not 0 are left alone.
using HelmertKernel = void (*)(const HelmertCoeffs& k, double* x, double* y, double* z, const std::uint8_t* state,
                               std::size_t n);
using HelmertKernels = engine::simd::KernelPair<HelmertKernel>;

namespace lanes2 { extern const HelmertKernels kHelmertKernels; }
namespace lanes4 { extern const HelmertKernels kHelmertKernels; }
namespace lanes8 { extern const HelmertKernels kHelmertKernels; }

inline constexpr engine::simd::LevelTable<HelmertKernels> kHelmertLevels{
    &lanes2::kHelmertKernels, &lanes4::kHelmertKernels, &lanes8::kHelmertKernels};

}  // namespace meridra::transformations
