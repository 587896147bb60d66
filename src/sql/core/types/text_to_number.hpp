// Reading numbers out of SQL text. Three strictnesses: the lenient arithmetic reader (any text is some
// number), the CAST readers (a numeric prefix or nothing), and the literal reader of numeric tokens
// (see numeric_literal.hpp). None of the readers here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/core/types/value.hpp"

namespace quorl::core {

enum class TextNumberKind : std::uint8_t { Real = 0, Integer = 1, None = 2 };

struct TextNumber {
  TextNumberKind kind;
  double value;  // meaningless for None
};

// Lenient reading for arithmetic: ASCII white space trimmed, the longest numeric-looking prefix read
// with a double-double conversion; integer-looking text is Integer, text with a fraction or exponent
// digits Real, text starting with an exponent letter None.
TextNumber parse_text_as_numeric(std::string_view text) noexcept;

// The integer of the leading sign and digits after ASCII white space, saturating; 0 without digits.
std::int64_t cast_text_to_integer(std::string_view text) noexcept;
// The same integer, or none when it does not fit 64 bits (where the saturated one would be wrong).
std::optional<std::int64_t> exact_text_integer(std::string_view text) noexcept;

enum class NumericPrefixKind : std::uint8_t { Integer = 1, Real = 2, None = 255 };

struct NumericPrefix {
  NumericPrefixKind kind;
  std::string_view prefix;  // a slice of the argument
};

// The numeric prefix of a text after trimming Unicode white space: an optional sign ('+' or '-'), digits,
// at most one '.', at most one exponent letter with an optional sign (a dangling exponent is cut off).
NumericPrefix parse_numeric_prefix(std::string_view text) noexcept;

// CAST to NUMERIC: Integer or Float of the numeric prefix, none without one. An integer prefix too large
// for 64 bits becomes the Float nearest to it.
std::optional<Value> checked_cast_text_to_numeric(std::string_view text);

// CAST to INTEGER: the integer of the text's sign and leading digits (after Unicode white space), 0
// without digits; beyond 64 bits the nearest 64-bit bound. Always an Integer.
Value text_to_integer_value(std::string_view text);

}  // namespace quorl::core
