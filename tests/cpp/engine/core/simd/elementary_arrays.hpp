// The elementary functions of the batch kernels over arrays, compiled once per lane width
// (elementary_arrays_one_lane/scalar/avx2/avx512.cpp), so that the tests can hold every width against the
// one-lane form and against long double.
#pragma once

#include <cstddef>

namespace meridra::engine::simd::testing {

using Unary = void (*)(const double* x, double* r, std::size_t n);
using Binary = void (*)(const double* y, const double* x, double* r, std::size_t n);
using Pair = void (*)(const double* x, double* first, double* second, std::size_t n);

struct ElementaryArrays {
  Pair sincos;
  Pair sincos_small;
  Pair sinhcosh_small;
  Unary atan;
  Binary atan2;
  Unary exp;
  Unary log;
  Unary log1p;
  Unary atanh;
  Unary asin;
};

namespace lanes1 { extern const ElementaryArrays kElementaryArrays; }
namespace lanes2 { extern const ElementaryArrays kElementaryArrays; }
namespace lanes4 { extern const ElementaryArrays kElementaryArrays; }
namespace lanes8 { extern const ElementaryArrays kElementaryArrays; }

}  // namespace meridra::engine::simd::testing
