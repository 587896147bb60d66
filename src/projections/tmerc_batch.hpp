// The exact transverse Mercator over arrays of points: the kernels of tmerc_kernel.hpp, compiled once per
// instruction set (tmerc_batch_scalar/avx2/avx512.cpp), and the one of the best level for this processor.
// A point alone runs the same kernel as a block, so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

// ExactTmerc's constants, what the kernels read (ExactTmerc is one, so a call copies nothing).
struct ExactTmercCoeffs {
  double qn = 0;  // k0 times the rectifying radius (over a)
  double zb = 0;  // northing of the latitude of origin
  std::array<double, 6> cgb{};  // conformal -> geographic
  std::array<double, 6> cbg{};  // geographic -> conformal
  std::array<double, 6> utg{};  // rectifying -> conformal
  std::array<double, 6> gtu{};  // conformal -> rectifying
};

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 1 for an active point outside the domain of the series, else 0.
using TmercKernel = void (*)(const ExactTmercCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                             std::uint8_t* failed);
using TmercKernels = engine::simd::KernelPair<TmercKernel>;

namespace lanes2 { extern const TmercKernels kTmercKernels; }
namespace lanes4 { extern const TmercKernels kTmercKernels; }
namespace lanes8 { extern const TmercKernels kTmercKernels; }

inline constexpr engine::simd::LevelTable<TmercKernels> kTmercLevels{&lanes2::kTmercKernels, &lanes4::kTmercKernels,
                                                                    &lanes8::kTmercKernels};

}  // namespace meridra::projections
