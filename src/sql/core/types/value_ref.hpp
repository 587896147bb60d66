// ValueRef: a borrowed SQL value, as record decoding produces it: text and blob bytes point into the
// record's payload. Valid only while that record is alive and unchanged; copy with to_owned before the
// record is refilled.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "sql/core/types/value.hpp"

namespace quorl::core {

struct TextRef {
  std::string_view bytes;
  TextSubtype subtype = TextSubtype::Text;
};

using BlobRef = std::span<const std::uint8_t>;

class ValueRef {
 public:
  using Storage = std::variant<Null, std::int64_t, double, TextRef, BlobRef>;

  ValueRef() = default;
  explicit ValueRef(Storage s) : v_(s) {}

  static ValueRef null() { return ValueRef(); }
  static ValueRef integer(std::int64_t i) { return ValueRef(Storage(std::in_place_index<1>, i)); }
  static ValueRef real(double d) { return ValueRef(Storage(std::in_place_index<2>, d)); }
  static ValueRef text(std::string_view bytes, TextSubtype subtype = TextSubtype::Text) {
    return ValueRef(Storage(std::in_place_index<3>, TextRef{bytes, subtype}));
  }
  static ValueRef blob(BlobRef bytes) { return ValueRef(Storage(std::in_place_index<4>, bytes)); }
  // A borrowed view of an owned value (valid while the value lives).
  static ValueRef of(const Value& v);

  ValueKind kind() const noexcept { return static_cast<ValueKind>(v_.index()); }
  bool is_null() const noexcept { return v_.index() == 0; }
  bool is_text() const noexcept { return v_.index() == 3; }

  // requires: the matching kind
  std::int64_t as_integer() const { return std::get<1>(v_); }
  double as_float() const { return std::get<2>(v_); }
  const TextRef& as_text() const { return std::get<3>(v_); }
  BlobRef as_blob() const { return std::get<4>(v_); }

  const Storage& storage() const noexcept { return v_; }

  // A Value of the same variant; bytes copied, text subtype carried over.
  Value to_owned() const;
  // The diagnostic form; text shows at most its first 256 bytes, a blob its first 32.
  std::string debug() const;

 private:
  Storage v_;
};

}  // namespace quorl::core
