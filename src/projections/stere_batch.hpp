// The polar stereographic on the ellipsoid over arrays of points: the kernels of stere_kernel.hpp,
// compiled once per instruction set (stere_batch_scalar/avx2/avx512.cpp), and the one of the best level
// for this processor. A point alone runs the same kernel as a block, so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

// What the kernels read: the radius rho = akm1 exp(-psi) of the isometric latitude psi counted towards
// the origin's pole (pole = 1 north, -1 south), the eccentricity, and the series of the geographic
// latitude in the conformal one.
struct StereCoeffs {
  double akm1 = 0;
  double e = 0;
  double pole = 1;
  std::array<double, 6> cgb{};
};

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 0 for an active point (the polar aspects fail nowhere).
using StereKernel = void (*)(const StereCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                             std::uint8_t* failed);
using StereKernels = engine::simd::KernelPair<StereKernel>;

namespace lanes2 { extern const StereKernels kStereKernels; }
namespace lanes4 { extern const StereKernels kStereKernels; }
namespace lanes8 { extern const StereKernels kStereKernels; }

inline constexpr engine::simd::LevelTable<StereKernels> kStereLevels{&lanes2::kStereKernels, &lanes4::kStereKernels,
                                                                    &lanes8::kStereKernels};

}  // namespace meridra::projections
