// Numeric: the operand and result of SQL arithmetic, Null, Integer or Float, never a NaN float (an
// operation that would give NaN gives Null). Integer overflow falls back to floating point.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/core/types/value.hpp"

namespace quorl::core {

class Numeric {
 public:
  enum class Kind : std::uint8_t { Null, Integer, Float };

  Numeric() = default;
  static Numeric null() { return Numeric(); }
  static Numeric integer(std::int64_t i) { return Numeric(Kind::Integer, i, 0.0); }
  // NaN becomes Null.
  static Numeric real(double d);

  // The numeric reading of any value: text by the lenient arithmetic reader, a blob as its bytes read
  // as UTF-8 text (invalid bytes replaced), a NaN float as Null.
  static Numeric from_value(const Value& v);

  Kind kind() const noexcept { return kind_; }
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_integer() const noexcept { return kind_ == Kind::Integer; }
  bool is_float() const noexcept { return kind_ == Kind::Float; }
  // requires: the matching kind
  std::int64_t as_integer() const { return integer_; }
  double as_float() const { return float_; }

  Value to_value() const;

  static Numeric add(const Numeric& a, const Numeric& b);
  static Numeric sub(const Numeric& a, const Numeric& b);
  static Numeric mul(const Numeric& a, const Numeric& b);
  // Integer division truncates; a zero divisor gives Null; the smallest integer / -1 gives a Float.
  static Numeric div(const Numeric& a, const Numeric& b);

  // Same kind and payload (floats compared as doubles).
  bool operator==(const Numeric& o) const noexcept {
    return kind_ == o.kind_ &&
           (kind_ == Kind::Null || (kind_ == Kind::Integer ? integer_ == o.integer_ : float_ == o.float_));
  }

 private:
  Numeric(Kind kind, std::int64_t i, double d) : kind_(kind), integer_(i), float_(d) {}
  Kind kind_ = Kind::Null;
  std::int64_t integer_ = 0;
  double float_ = 0.0;
};

// The operand of the bitwise operators, shifts and remainder: none for Null; floats truncated toward
// zero and saturated (NaN gives 0); text and blobs by their leading integer.
std::optional<std::int64_t> value_as_integer(const Value& v);

// The truth of a value as a condition (WHERE, CASE WHEN, NOT, AND, OR): its numeric reading is not zero
// (so ' 12' and '1abc' are true, 'abc' and x'' false); none for NULL.
std::optional<bool> value_truth(const Value& v);

}  // namespace quorl::core
