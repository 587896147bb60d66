// The Lambert azimuthal equal-area projection over arrays of points, on the sphere and on ellipsoids
// whose authalic series serve: the kernels of laea_kernel.hpp, compiled once per instruction set
// (laea_batch_scalar/avx2/avx512.cpp), and the one of the best level for this processor. A point alone
// runs the same kernel as a block, so both give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::projections {

// The aspect as the kernels read it (the values of AzimuthalMode).
enum class LaeaAspect : int { NPole = 0, SPole = 1, Equit = 2, Obliq = 3 };

// What the kernels read: the aspect, whether the surface is a sphere, the origin's latitude and the sine
// and cosine of its authalic latitude (oblique), the easting and northing factors, the authalic q at the
// pole, the scale ratio of the origin and the radius of the authalic sphere (ellipsoid), and the series of
// the authalic latitude in the geographic one and back.
struct LaeaCoeffs {
  LaeaAspect aspect = LaeaAspect::Equit;
  bool spherical = true;
  double phi0 = 0;
  double sinb1 = 0;
  double cosb1 = 0;
  double xmf = 0;
  double ymf = 0;
  double qp = 0;
  double dd = 0;
  double rq = 0;
  std::array<double, 6> to_authalic{};
  std::array<double, 6> from_authalic{};
};

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 1 for an active point outside the domain (the antipode of the origin forward,
// a point beyond the image of the antipode inverse), else 0.
using LaeaKernel = void (*)(const LaeaCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                            std::uint8_t* failed);
using LaeaKernels = engine::simd::KernelPair<LaeaKernel>;

namespace lanes2 { extern const LaeaKernels kLaeaKernels; }
namespace lanes4 { extern const LaeaKernels kLaeaKernels; }
namespace lanes8 { extern const LaeaKernels kLaeaKernels; }

inline constexpr engine::simd::LevelTable<LaeaKernels> kLaeaLevels{&lanes2::kLaeaKernels, &lanes4::kLaeaKernels,
                                                                  &lanes8::kLaeaKernels};

}  // namespace meridra::projections
