// How the value of one parameter of an operation text reads as a number: the readings ParamList's typed
// accessors give, for a value read where it is held (a CRS's PROJ view) without making a list of it first.
// Inline: the accessors read every parameter of every step through them.
#pragma once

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

}  // namespace meridra::engine
