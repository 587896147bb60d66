/*
 * Wraps out-of-range longitudes by whole turns: 4 radians becomes 4 - 2 pi, about -2.283.
 */
#include "engine/core/angles.hpp"

namespace meridra::engine {

double reduce_longitude(double v) noexcept {
  if (std::fabs(v) < 3.141592653590793) return v;
  double w = v + kPi;
  w = w - std::floor(w / kTwoPi) * kTwoPi;
  return w - kPi;
}

}  // namespace meridra::engine
