#include "sql/core/types/integer_float_order.hpp"

#include <cmath>

namespace quorl::core {

std::partial_ordering compare_integer_float(std::int64_t i, double d) noexcept {
  if (std::isnan(d)) return std::partial_ordering::unordered;
  // Every double outside [-2^63, 2^63) lies beyond every integer; inside, its integral part is one.
  if (d < -9223372036854775808.0) return std::partial_ordering::greater;
  if (d >= 9223372036854775808.0) return std::partial_ordering::less;
  const double whole = std::trunc(d);
  const auto w = static_cast<std::int64_t>(whole);
  if (i != w) return i <=> w;
  // The fractional part of a double is itself exactly a double.
  return 0.0 <=> (d - whole);
}

}  // namespace quorl::core
