// Geodetic <-> earth-centred cartesian coordinates over arrays of points: the kernels of
// cart_kernel.hpp compiled once per instruction set (cart_batch_scalar/avx2/avx512.cpp), and those of
// the best level for this processor. Every level, and a point alone, gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace meridra::transformations {

// The ellipsoid's constants as plain numbers, what the kernels read.
struct CartCoeffs {
  double a, ra, es, f, e2s;
};

// In place on n points: (lam, phi, h) <-> (X, Y, Z); points whose state is not 0 are left alone.
using CartKernel = void (*)(const CartCoeffs& k, double* x, double* y, double* z, const std::uint8_t* state,
                            std::size_t n);

struct CartKernels {
  CartKernel to_cartesian;
  CartKernel to_geodetic;
};

namespace lanes1 { extern const CartKernels kCartKernels; }
namespace lanes4 { extern const CartKernels kCartKernels; }
namespace lanes8 { extern const CartKernels kCartKernels; }

// The kernels of a level (0 scalar, 1 AVX2, 2 AVX-512; none when this processor lacks it), and the
// ones for a block of n points: the best level, or the one-lane kernel for fewer points than a vector.
const CartKernels* cart_kernels_by_level(int level);
const CartKernels& cart_kernels_for(std::size_t n);

}  // namespace meridra::transformations
