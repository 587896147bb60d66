/*
 * Gives arcsine and arccosine their end angles when rounding pushes the argument past 1, where the
 * library functions return NaN.
 */
#include "engine/core/series/aatrig.hpp"

#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::engine {

double aasin(double x) noexcept {
  if (std::fabs(x) >= 1) return x < 0 ? -kHalfPi : kHalfPi;
  return std::asin(x);
}

double aacos(double x) noexcept {
  if (std::fabs(x) >= 1) return x < 0 ? kPi : 0.0;
  return std::acos(x);
}

double aatan2(double y, double x) noexcept {
  // Without this, atan2(0, -0.0) would give pi.
  if (std::fabs(y) < 1e-50 && std::fabs(x) < 1e-50) return 0;
  return std::atan2(y, x);
}

}  // namespace meridra::engine
