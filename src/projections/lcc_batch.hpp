// The Lambert conformal conic over arrays of points: the kernels of lcc_kernel.hpp, compiled once per
// instruction set (lcc_batch_scalar/avx2/avx512.cpp), and the one of the best level for this processor.
// A point alone runs the same kernel as a block, so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

// What the kernels read: the cone (radius rho = c exp(-n psi) of the isometric latitude psi, the radius
// rho0 of the origin), the scale k0, the eccentricity (0 on the sphere) and the series of the geographic
// latitude in the conformal one (all 0 on the sphere).
struct LccCoeffs {
  double c = 0;
  double n = 0;
  double rho0 = 0;
  double k0 = 1;
  double e = 0;
  std::array<double, 6> cgb{};
};

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 1 for an active point outside the domain (the pole at the open end of the
// cone; a NaN in the inverse), else 0.
using LccKernel = void (*)(const LccCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                           std::uint8_t* failed);
using LccKernels = engine::simd::KernelPair<LccKernel>;

namespace lanes2 { extern const LccKernels kLccKernels; }
namespace lanes4 { extern const LccKernels kLccKernels; }
namespace lanes8 { extern const LccKernels kLccKernels; }

inline constexpr engine::simd::LevelTable<LccKernels> kLccLevels{&lanes2::kLccKernels, &lanes4::kLccKernels,
                                                                &lanes8::kLccKernels};

}  // namespace meridra::projections
