// The JSON reader of the library's data files (TIN shift files, deformation-model master files): a small
// value tree whose objects keep every member in file order, so that a repeated key can be looked up by its
// first occurrence (deformation models) or its last (TIN shift files). Numbers are doubles that also
// remember whether they were written as digits alone within 64 bits, the form of TIN vertex indices. At
// most 64 arrays and objects may be open at once, so outside files cannot build an arbitrarily deep tree.
// The tree lives while one file is being read; reading keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/op_error.hpp"

namespace meridra::grids {

struct JsonMember;

struct JsonNumber {
  double value = 0;
  std::optional<std::uint64_t> digits;  // the value, when written as digits alone (no sign, fraction, exponent)
};

struct JsonValue {
  using Array = std::vector<JsonValue>;
  using Object = std::vector<JsonMember>;
  std::variant<std::nullptr_t, bool, JsonNumber, std::string, Array, Object> value;

  const std::string* text() const noexcept { return std::get_if<std::string>(&value); }
  const double* number() const noexcept;
  // The number written as digits alone within 64 bits; none for any other value.
  std::optional<std::uint64_t> digits() const noexcept;
  const Array* array() const noexcept { return std::get_if<Array>(&value); }
  const Object* object() const noexcept { return std::get_if<Object>(&value); }
  // The first (last) member with the key; nullptr when absent or when this is not an object.
  const JsonValue* find(std::string_view key) const noexcept;
  const JsonValue* find_last(std::string_view key) const noexcept;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

inline constexpr std::size_t kMaxJsonNesting = 64;

// One value with only whitespace (space, tab, line feed, carriage return) around it. Numbers are an
// optional "-", digits, an optional "." with digits and an optional exponent, converted to the nearest
// double. Strings take the standard escapes (surrogate pairs combined, lone surrogates refused) and copy
// every other byte as it is, control characters included. Every error is kind IllegalArgValue.
engine::OpResult<JsonValue> parse_json(std::string_view text);

}  // namespace meridra::grids
