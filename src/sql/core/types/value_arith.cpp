// Arithmetic on owned values as the aggregate steps use it: running sums and counts, string
// concatenation through +, and the final division of avg.
#include <limits>

#include "common/invariant.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

namespace {

double as_double(const Value& v) { return v.is_integer() ? static_cast<double>(v.as_integer()) : v.as_float(); }

bool is_number(const Value& v) { return v.is_integer() || v.is_float(); }

}  // namespace

Value Value::add(const Value& left, const Value& right) {
  if (left.is_null()) return right;
  if (right.is_null()) return left;
  if (left.is_blob() || right.is_blob()) return Value::real(0.0);
  if (left.is_integer() && right.is_integer()) {
    // A 64-bit overflow continues in floating point, as every other integer operation of the dialect
    // does, instead of wrapping the largest integer around to the smallest.
    std::int64_t sum;
    if (!__builtin_add_overflow(left.as_integer(), right.as_integer(), &sum)) return Value::integer(sum);
    return Value::real(as_double(left) + as_double(right));
  }
  if (is_number(left) && is_number(right)) return Value::real(as_double(left) + as_double(right));
  // One side is text: join the two text forms in operand order.
  std::string joined;
  left.fmt_display(joined);
  right.fmt_display(joined);
  return Value::text(std::move(joined));
}

void Value::add_assign(const Value& other) { *this = add(*this, other); }

void Value::add_assign_i64(std::int64_t n) {
  MERIDRA_INVARIANT(is_integer() || is_float(), "add_assign_i64 target is an Integer or a Float");
  if (is_float()) {
    *this = Value::real(as_float() + static_cast<double>(n));
    return;
  }
  std::int64_t sum;
  if (!__builtin_add_overflow(as_integer(), n, &sum)) *this = Value::integer(sum);
  else *this = Value::real(static_cast<double>(as_integer()) + static_cast<double>(n));
}

Value Value::div(const Value& left, const Value& right) {
  if (!is_number(left) || !is_number(right)) return Value::real(0.0);
  if (left.is_integer() && right.is_integer()) {
    const std::int64_t x = left.as_integer();
    const std::int64_t y = right.as_integer();
    // The two quotients that have no 64-bit answer: no quotient at all, and one past the largest integer.
    if (y == 0) return Value::null();
    if (x == std::numeric_limits<std::int64_t>::min() && y == -1) return Value::real(-static_cast<double>(x));
    return Value::integer(x / y);
  }
  return Value::real(as_double(left) / as_double(right));
}

void Value::div_assign(const Value& other) { *this = div(*this, other); }

}  // namespace quorl::core
