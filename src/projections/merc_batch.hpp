// The ellipsoidal and spherical Mercator over arrays of points: the kernels of merc_kernel.hpp, compiled
// once per instruction set (merc_batch_scalar/avx2/avx512.cpp), and the one of the best level for this
// processor. A point alone runs the same kernel as a block, so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

// What the kernels read: the scale on the equator, the eccentricity (0 on the sphere) and the series of
// the geographic latitude in the conformal one (all 0 on the sphere).
struct MercCoeffs {
  double k0 = 1;
  double e = 0;
  std::array<double, 6> cgb{};
};

// A latitude this close to a pole has no northing: the isometric latitude grows without bound there, and
// tan(pi/2) in floating point would give a finite but meaningless 38 radii.
inline constexpr double kMercPoleEps = 1e-10;

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 1 for an active point the forward cannot map (a pole) and 0 for every other.
using MercKernel = void (*)(const MercCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed);
using MercKernels = engine::simd::KernelPair<MercKernel>;

namespace lanes2 { extern const MercKernels kMercKernels; }
namespace lanes4 { extern const MercKernels kMercKernels; }
namespace lanes8 { extern const MercKernels kMercKernels; }

inline constexpr engine::simd::LevelTable<MercKernels> kMercLevels{&lanes2::kMercKernels, &lanes4::kMercKernels,
                                                                  &lanes8::kMercKernels};

}  // namespace meridra::projections
