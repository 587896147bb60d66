/*
 * Does SQL arithmetic by reading each operand into a Numeric, trying the operation in 64-bit
 * integers and falling back to doubles when that has no exact integer result. Float results pass
 * through Numeric::real, which keeps NaN out of the type. value_truth builds on the same reading,
 * whereas value_as_integer converts straight from the Value.
 */
#include "sql/core/types/numeric.hpp"

#include <cmath>
#include <limits>

#include "common/saturating_cast.hpp"
#include "sql/core/types/text_to_number.hpp"

namespace quorl::core {

namespace {

Numeric from_text(std::string_view text) {
  const TextNumber n = parse_text_as_numeric(text);
  switch (n.kind) {
    case TextNumberKind::Real: return Numeric::real(n.value);
    // Text with no number in it counts as 0, not Null, so 'abc' + 1 gives 1.
    case TextNumberKind::None: return Numeric::integer(0);
    case TextNumberKind::Integer: {
      // Integer-looking text too large for 64 bits is a real, not the saturated integer.
      const std::optional<std::int64_t> i = exact_text_integer(text);
      return i ? Numeric::integer(*i) : Numeric::real(n.value);
    }
  }
  return Numeric::integer(0);
}

// Requires a non-null n, since a Null would read as 0.0. Integers beyond 2^53 may round: 2^53 + 1
// becomes 2^53.
double to_double(const Numeric& n) { return n.is_integer() ? static_cast<double>(n.as_integer()) : n.as_float(); }

enum class Op { Add, Sub, Mul, Div };

Numeric on_doubles(Op op, double a, double b) {
  switch (op) {
    case Op::Add: return Numeric::real(a + b);
    case Op::Sub: return Numeric::real(a - b);
    case Op::Mul: return Numeric::real(a * b);
    // The divisor is tested first because 1.0 / 0.0 is infinity, which Numeric::real would let
    // through; -0.0 matches the test too.
    case Op::Div: return b == 0.0 ? Numeric::null() : Numeric::real(a / b);
  }
  return Numeric::null();
}

Numeric apply(Op op, const Numeric& a, const Numeric& b) {
  // Null has to leave here, before to_double could turn it into 0.0.
  if (a.is_null() || b.is_null()) return Numeric::null();
  if (a.is_integer() && b.is_integer()) {
    const std::int64_t x = a.as_integer();
    const std::int64_t y = b.as_integer();
    std::int64_t r;
    switch (op) {
      // The builtins return true on overflow. The break then leaves only the switch, and the
      // operation is redone on doubles from the original operands: 9223372036854775807 + 1 gives
      // the float 2^63.
      case Op::Add: if (!__builtin_add_overflow(x, y, &r)) return Numeric::integer(r); break;
      case Op::Sub: if (!__builtin_sub_overflow(x, y, &r)) return Numeric::integer(r); break;
      case Op::Mul: if (!__builtin_mul_overflow(x, y, &r)) return Numeric::integer(r); break;
      case Op::Div:
        // Both excluded cases are undefined for C++ integer division. On doubles, a zero divisor
        // gives Null and the smallest integer / -1 gives 2^63.
        if (y != 0 && !(x == std::numeric_limits<std::int64_t>::min() && y == -1)) return Numeric::integer(x / y);
        break;
    }
  }
  return on_doubles(op, to_double(a), to_double(b));
}

}  // namespace

Numeric Numeric::real(double d) { return std::isnan(d) ? Numeric() : Numeric(Kind::Float, 0, d); }

Numeric Numeric::from_value(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return null();
    case ValueKind::Integer: return integer(v.as_integer());
    case ValueKind::Float: return real(v.as_float());
    case ValueKind::Text: return from_text(v.text_bytes());
    case ValueKind::Blob: return from_text(blob_lossy_text(v.as_blob()));
  }
  return null();
}

Value Numeric::to_value() const {
  if (is_integer()) return Value::integer(as_integer());
  if (is_float()) return Value::real(as_float());
  return Value::null();
}

Numeric Numeric::add(const Numeric& a, const Numeric& b) { return apply(Op::Add, a, b); }
Numeric Numeric::sub(const Numeric& a, const Numeric& b) { return apply(Op::Sub, a, b); }
Numeric Numeric::mul(const Numeric& a, const Numeric& b) { return apply(Op::Mul, a, b); }
Numeric Numeric::div(const Numeric& a, const Numeric& b) { return apply(Op::Div, a, b); }

std::optional<std::int64_t> value_as_integer(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return std::nullopt;
    case ValueKind::Integer: return v.as_integer();
    case ValueKind::Float: return meridra::common::saturating_cast<std::int64_t>(v.as_float());
    case ValueKind::Text: return cast_text_to_integer(v.text_bytes());
    case ValueKind::Blob: return cast_text_to_integer(blob_lossy_text(v.as_blob()));
  }
  return std::nullopt;
}

std::optional<bool> value_truth(const Value& v) {
  Numeric n = Numeric::from_value(v);
  if (n.is_null()) return std::nullopt;
  if (n.is_integer()) return n.as_integer() != 0;
  // Floats are tested without truncation, so 0.5 is true; -0.0 is false.
  return n.as_float() != 0.0;
}

}  // namespace quorl::core
