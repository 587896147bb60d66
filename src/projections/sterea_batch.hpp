// The double stereographic projection over arrays of points: the kernels of sterea_kernel.hpp, compiled
// once per instruction set (sterea_batch_scalar/avx2/avx512.cpp), and the one of the best level for this
// processor. A point alone runs the same kernel as a block, so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

// What the kernels read. The Gauss sphere takes the isometric latitude psi of the ellipsoid to
// c psi + log_k, the sphere's own isometric latitude, and the longitude lam to c lam; the stereographic
// on that sphere about the conformal latitude chi0 of the origin (sinc0, cosc0) has the scale kr2 = k0 r2,
// r2 twice the sphere's radius. The inverse reads x and y divided by k0, and goes back from the isometric
// latitude to the geographic one through the series of the geographic latitude in the conformal one (cgb)
// of this ellipsoid; e is its eccentricity.
struct StereaCoeffs {
  double c = 1;
  double log_k = 0;
  double e = 0;
  double k0 = 1;
  double r2 = 2;
  double kr2 = 2;
  double sinc0 = 0;
  double cosc0 = 1;
  std::array<double, 6> cgb{};
};

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 1 for an active point outside the domain (forward, the antipode of the origin
// on the Gauss sphere), else 0. The inverse fails nowhere.
using StereaKernel = void (*)(const StereaCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                              std::uint8_t* failed);
using StereaKernels = engine::simd::KernelPair<StereaKernel>;

namespace lanes2 { extern const StereaKernels kStereaKernels; }
namespace lanes4 { extern const StereaKernels kStereaKernels; }
namespace lanes8 { extern const StereaKernels kStereaKernels; }

inline constexpr engine::simd::LevelTable<StereaKernels> kStereaLevels{&lanes2::kStereaKernels, &lanes4::kStereaKernels,
                                                                      &lanes8::kStereaKernels};

}  // namespace meridra::projections
