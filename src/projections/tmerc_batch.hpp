// The exact transverse Mercator over arrays of points: the kernels of tmerc_kernel.hpp, compiled once per
// instruction set (tmerc_batch_scalar/avx2/avx512.cpp), and the one of the best level for this processor.
// A point alone runs the same kernel as a block, so both give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace meridra::projections {

// ExactTmerc's constants as plain numbers, what the kernels read.
struct ExactTmercCoeffs {
  double qn, zb;
  double cgb[6], cbg[6], utg[6], gtu[6];
};

// In place on n points (lam, phi) <-> (x, y) on the unit ellipsoid; points whose state is not 0 are left
// alone; failed[i] becomes 1 for an active point outside the domain of the series, else 0.
using TmercKernel = void (*)(const ExactTmercCoeffs& k, double* x, double* y, std::uint8_t* state, std::size_t n,
                             std::uint8_t* failed);

struct TmercKernels {
  TmercKernel fwd;
  TmercKernel inv;
};

namespace lanes1 { extern const TmercKernels kTmercKernels; }
namespace lanes4 { extern const TmercKernels kTmercKernels; }
namespace lanes8 { extern const TmercKernels kTmercKernels; }

// The kernels of the best level of this processor (by_level: scalar, AVX2, AVX-512).
const TmercKernels& tmerc_kernels();
const TmercKernels* tmerc_kernels_by_level(int level);

}  // namespace meridra::projections
