// Geodetic <-> earth-centred cartesian coordinates over arrays of points: the kernels of
// cart_kernel.hpp compiled once per instruction set (cart_batch_scalar/avx2/avx512.cpp), and those of
// the best level for this processor. Every level, and a point alone, gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/simd/simd_level.hpp"

namespace meridra::transformations {

// The ellipsoid's constants as plain numbers, what the kernels read.
struct CartCoeffs {
  double a, ra, es, f, e2s;
};

// In place on n points: (lam, phi, h) <-> (X, Y, Z); points whose state is not 0 are left alone.
using CartKernel = void (*)(const CartCoeffs& k, double* x, double* y, double* z, const std::uint8_t* state,
                            std::size_t n);
// fwd: geodetic -> cartesian; inv: cartesian -> geodetic.
using CartKernels = engine::simd::KernelPair<CartKernel>;

namespace lanes2 { extern const CartKernels kCartKernels; }
namespace lanes4 { extern const CartKernels kCartKernels; }
namespace lanes8 { extern const CartKernels kCartKernels; }

inline constexpr engine::simd::LevelTable<CartKernels> kCartLevels{&lanes2::kCartKernels, &lanes4::kCartKernels,
                                                                  &lanes8::kCartKernels};

}  // namespace meridra::transformations
