// The stereographic projection over arrays of points, in every aspect on the sphere and on ellipsoids
// whose conformal series serve: the kernels of stere_kernel.hpp, compiled once per instruction set
// (stere_batch_scalar/avx2/avx512.cpp), and the one of the best level for this processor. A point alone
// runs the same kernel as a block, so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

// The aspect as the kernels read it; which pole a polar one is about is `pole`.
enum class StereAspect : int { Polar = 0, Obliq = 1, Equit = 2 };

// What the kernels read. The polar aspects on the ellipsoid: the radius rho = akm1 exp(-psi) of the
// isometric latitude psi counted towards the origin's pole (pole = 1 north, -1 south), the eccentricity,
// and the series of the geographic latitude in the conformal one (cgb). The oblique and equatorial
// aspects on the ellipsoid project the conformal sphere: the series of the conformal latitude in the
// geographic one (cbg), the sine and cosine of the origin's conformal latitude and the scale akm1. On the
// sphere the latitude itself serves, and phi0 is the latitude of the origin.
struct StereCoeffs {
  double akm1 = 0;
  double e = 0;
  double pole = 1;
  std::array<double, 6> cgb{};
  StereAspect aspect = StereAspect::Polar;
  bool spherical = false;
  double sinx1 = 0;
  double cosx1 = 0;
  double phi0 = 0;
  std::array<double, 6> cbg{};
};

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 1 for an active point outside the domain (the antipode of the origin forward,
// on the sphere the opposite pole of a polar aspect), else 0.
using StereKernel = void (*)(const StereCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                             std::uint8_t* failed);
using StereKernels = engine::simd::KernelPair<StereKernel>;

namespace lanes2 { extern const StereKernels kStereKernels; }
namespace lanes4 { extern const StereKernels kStereKernels; }
namespace lanes8 { extern const StereKernels kStereKernels; }

inline constexpr engine::simd::LevelTable<StereKernels> kStereLevels{&lanes2::kStereKernels, &lanes4::kStereKernels,
                                                                    &lanes8::kStereKernels};

}  // namespace meridra::projections
