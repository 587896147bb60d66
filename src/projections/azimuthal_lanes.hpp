// The steps the stereographic kernels (the stereographic itself and the double stereographic through the
// Gauss sphere) share over the lanes of one instruction set: the sine and cosine of the distance from the
// origin from the tangent of its half, a sine clamped to [-1, 1], and an azimuth that is 0 where it is
// not defined. Included only by kernel files, after engine/core/simd/lanes.hpp.
#pragma once

#include "engine/core/simd/lanes.hpp"

namespace meridra::projections::MERIDRA_LANES_NS {

using namespace meridra::engine::simd::MERIDRA_LANES_NS;

// Beyond this the tangent of the half distance is the antipode's, to the last bit of its sine and cosine.
inline constexpr double kMaxHalfTan = 1e100;

inline V clamp_unit(V v) { return select(v > 1.0, splat(1.0), select(v < -1.0, splat(-1.0), v)); }

// atan2(num, den), 0 where `zero` holds (a point whose azimuth is not defined).
inline V azimuth_or_zero(M zero, V num, V den) { return select(zero, splat(0.0), vatan2(num, den)); }

// Sine and cosine of twice the angle whose tangent is u >= 0: (2u, 1 - u^2) / (1 + u^2).
inline void double_angle_of_tangent(V u, V& s, V& c) {
  const V uc = select(u > kMaxHalfTan, splat(kMaxHalfTan), u);
  const V w = 1.0 / (1.0 + uc * uc);
  s = 2.0 * uc * w;
  c = (1.0 - uc) * (1.0 + uc) * w;
}

}  // namespace meridra::projections::MERIDRA_LANES_NS
