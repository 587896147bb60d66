/*
 * Reads a literal by removing its underscores and trying hexadecimal, negated hexadecimal, 64-bit
 * integer and double in that order. A hexadecimal prefix settles the choice: an error after it is
 * returned, and the decimal readers are not tried.
 */
#include "sql/core/types/numeric_literal.hpp"

#include <cstdint>
#include <string>

#include "common/numbers.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;

EngineError parse_int_error(const char* why) { return EngineError(EngineError::Kind::ParseIntError, why); }

EngineResult<std::uint64_t> parse_hex_bits(std::string_view digits) {
  // One plus sign is accepted after the prefix, so 0x+1F is 31.
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty()) return Err{parse_int_error("invalid digit found in string")};
  }
  if (digits.empty()) return Err{parse_int_error("cannot parse integer from empty string")};
  std::uint64_t bits = 0;
  for (char c : digits) {
    const int v = hex_digit_value(c);
    if (v < 0) return Err{parse_int_error("invalid digit found in string")};
    // Tested before the shift, which would push out the top four bits. Leading zeros therefore
    // don't count towards the 16 digits.
    if (bits >> 60) return Err{parse_int_error("number too large to fit in target type")};
    bits = (bits << 4) | static_cast<unsigned>(v);
  }
  return bits;
}

bool starts_with_hex_prefix(std::string_view t) { return t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

}  // namespace

EngineResult<Value> parse_numeric_literal(std::string_view literal) {
  std::string text;
  text.reserve(literal.size());
  for (char c : literal) {
    if (c != '_') text.push_back(c);
  }
  const std::string_view t = text;
  if (starts_with_hex_prefix(t)) {
    MERIDRA_TRY(std::uint64_t bits, parse_hex_bits(t.substr(2)));
    // The bits are taken as two's complement: 0xFFFFFFFFFFFFFFFF is -1.
    return Value::integer(static_cast<std::int64_t>(bits));
  }
  if (t.size() >= 1 && t[0] == '-' && starts_with_hex_prefix(t.substr(1))) {
    MERIDRA_TRY(std::uint64_t bits, parse_hex_bits(t.substr(3)));
    if (bits == (std::uint64_t{1} << 63)) return Err{EngineError(EngineError::Kind::IntegerOverflow)};
    // Subtracting as unsigned wraps instead of overflowing: -0xFFFFFFFFFFFFFFFF gives 1.
    return Value::integer(static_cast<std::int64_t>(std::uint64_t{0} - bits));
  }
  if (auto i = meridra::common::parse_int64(t)) return Value::integer(*i);
  if (auto d = meridra::common::parse_double(t)) return Value::real(*d);
  return Err{EngineError(EngineError::Kind::ParseFloatError,
                         t.empty() ? "cannot parse float from empty string" : "invalid float literal")};
}

}  // namespace quorl::core
