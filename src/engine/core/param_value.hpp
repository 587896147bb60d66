// How the value of one parameter of an operation text reads as a number: the readings ParamList's typed
// accessors give, for a value read where it is held (a CRS's PROJ view) without making a list of it first.
// Inline: the accessors read every parameter of every step through them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "engine/core/dms.hpp"

namespace meridra::engine {

// The value read as an angle (dms_to_rad), radians; none when unreadable.
inline std::optional<double> param_value_angle(std::string_view value) {
  OpResult<double> r = dms_to_rad(value);
  if (!r.ok()) return std::nullopt;
  return *r;
}

// The trimmed value as a decimal number, else the leading number of the untrimmed value; none otherwise.
inline std::optional<double> param_value_f64(std::string_view value) {
  if (auto v = common::parse_double(common::trim_unicode_whitespace(value))) return v;
  if (auto lead = parse_leading_number(value)) return lead->value;
  return std::nullopt;
}

// The trimmed value as an optionally signed decimal integer that fits 64 bits; none otherwise.
inline std::optional<std::int64_t> param_value_i64(std::string_view value) {
  const std::string_view text = common::trim_unicode_whitespace(value);
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return common::parse_int64(text);
}

}  // namespace meridra::engine
