// The exact reduction of a huge angle to its quadrant and a remainder within pi/4, for the sines and
// cosines of the batch kernels beyond the range their three-part pi/2 serves. Plain integer and IEEE
// operations in one fixed order, compiled once: every lane width gets the same bits. Pure; any thread.
#pragma once

#include <cstdint>

namespace meridra::engine::simd {

// x = (4 k + quadrant) pi/2 + (hi + lo) for some integer k, with |hi + lo| <= pi/4 (to rounding) and lo
// below a unit in the last place of hi. For finite |x| >= 1 (the kernels call it beyond a million) hi + lo
// carries the remainder to about 100 bits, so even the double closest to a multiple of pi/2 loses
// nothing. NaN in hi for an infinite or NaN x.
struct QuadrantReduction {
  std::uint64_t quadrant;  // 0 to 3
  double hi, lo;
};

QuadrantReduction reduce_quadrants(double x) noexcept;

}  // namespace meridra::engine::simd
