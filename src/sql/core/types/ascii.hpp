// ASCII-only character helpers of the SQL dialect: identifiers, keywords and collation names fold only
// ASCII letters, and the arithmetic readers trim only ASCII white space.
#pragma once

#include <string_view>

#include "common/ascii_case.hpp"

namespace quorl::core {

// Case folding is the rule the coordinate library shares (common/ascii_case.hpp).
using meridra::common::ascii_lower;
using meridra::common::ascii_upper;
using meridra::common::contains_ignore_ascii_case;
using meridra::common::equals_ignore_ascii_case;
using meridra::common::to_ascii_lower;
using meridra::common::to_ascii_upper;

// U+0009 to U+000D and U+0020.
constexpr bool is_ascii_whitespace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr std::string_view trim_ascii_whitespace(std::string_view s) noexcept {
  while (!s.empty() && is_ascii_whitespace(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_whitespace(s.back())) s.remove_suffix(1);
  return s;
}

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit in either case, -1 for any other character.
constexpr int hex_digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace quorl::core
