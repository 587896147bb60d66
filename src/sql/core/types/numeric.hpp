// Numeric: the operand and result of SQL arithmetic, Null, Integer or Float, never a NaN float (an
// operation that would give NaN gives Null). Integer overflow falls back to floating point.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "sql/core/types/value.hpp"

namespace quorl::core {

class Numeric {
 public:
  using Storage = std::variant<Null, std::int64_t, double>;

  Numeric() = default;
  static Numeric null() { return Numeric(); }
  static Numeric integer(std::int64_t i) { return Numeric(Storage(std::in_place_index<1>, i)); }
  // NaN becomes Null.
  static Numeric real(double d);

  // The numeric reading of any value: text by the lenient arithmetic reader, a blob as its bytes read
  // as UTF-8 text (invalid bytes replaced), a NaN float as Null.
  static Numeric from_value(const Value& v);

  bool is_null() const noexcept { return v_.index() == 0; }
  bool is_integer() const noexcept { return v_.index() == 1; }
  bool is_float() const noexcept { return v_.index() == 2; }
  // requires: the matching kind
  std::int64_t as_integer() const { return std::get<1>(v_); }
  double as_float() const { return std::get<2>(v_); }

  Value to_value() const;

  static Numeric add(const Numeric& a, const Numeric& b);
  static Numeric sub(const Numeric& a, const Numeric& b);
  static Numeric mul(const Numeric& a, const Numeric& b);
  // Integer division truncates; a zero divisor gives Null; the smallest integer / -1 gives a Float.
  static Numeric div(const Numeric& a, const Numeric& b);

  bool operator==(const Numeric&) const = default;

 private:
  explicit Numeric(Storage s) : v_(s) {}
  Storage v_;
};

// The operand of the bitwise operators, shifts and remainder: none for Null; floats truncated toward
// zero and saturated (NaN gives 0); text and blobs by their leading integer.
std::optional<std::int64_t> value_as_integer(const Value& v);

}  // namespace quorl::core
