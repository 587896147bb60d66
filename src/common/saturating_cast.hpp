// The one float-to-integer conversion of the code base: clamps to the target range, NaN gives 0.
// A plain static_cast from an out-of-range double is undefined behaviour; this never is.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace meridra::common {

template <std::integral I>
constexpr I saturating_cast(double v) noexcept {
  if (std::isnan(v)) return 0;
  // The bounds as doubles: the maximum of a 64-bit type rounds up to 2^63, which is itself out of range,
  // hence the >= test.
  constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

}  // namespace meridra::common
