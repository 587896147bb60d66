// Locale-free number text: parsing with full consumption and the shortest round-trip printing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meridra::common {

// Reads a decimal floating-point number. Accepts an optional leading '+' or '-', decimal and exponent
// forms, and "inf", "infinity" and "nan" in any case. The whole text must be consumed; no blanks.
std::optional<double> parse_double(std::string_view text) noexcept;

// As parse_double, but a decimal too large for a double ("1e999") is none instead of an infinity, so it
// cannot pass for a number it is not. "inf" and "nan" still read as written; underflow still gives zero.
std::optional<double> parse_double_in_range(std::string_view text) noexcept;

// The digits before the point of a plain decimal: an optional sign, then digits with at most one point
// among or after them, at least one digit ("5", "-5.", ".5", "+24.83"); none for any other text (an
// exponent, a blank, a second point). parse_double reads every plain decimal.
std::optional<std::size_t> plain_decimal_whole_digits(std::string_view text) noexcept;

// Reads a decimal integer with an optional sign ('+' accepted); the whole text must be consumed and
// the value must fit.
std::optional<std::int64_t> parse_int64(std::string_view text) noexcept;

// The shortest decimal that reads back as the same double, in fixed notation (never an exponent):
// 1 -> "1", 0.1 -> "0.1", 1e21 -> "1000000000000000000000", -0.0 -> "-0". Non-finite values are written
// "NaN", "inf" and "-inf".
std::string format_shortest(double v);
// format_shortest's text, put at the end of `out`.
void append_shortest(std::string& out, double v);

// The fewest significant digits that read back as the same double, in fixed notation for magnitudes from
// 1e-6 up to below 1e21 (padded with zeros where the digits end before the point) and in exponent notation
// otherwise: 0.1 -> "0.1", 100 -> "100", 2^63 -> "9223372036854776000", 1e21 -> "1e+21",
// 5e-324 -> "5e-324", 1.5e-7 -> "1.5e-07". Non-finite values as format_shortest writes them.
std::string format_shortest_digits(double v);

// As format_shortest, but integral finite values keep a trailing ".0" ("1.0", "-0.0").
std::string format_shortest_point(double v);

// Fixed notation with exactly `decimals` digits after the point, correctly rounded (decimals >= 0; 0 writes
// no point). Non-finite values are written as format_shortest writes them.
std::string format_fixed(double v, int decimals);

// Scientific notation with one digit before the point and exactly `fraction_digits` after it, correctly
// rounded, and the exponent as to_chars writes it ("1.50000000000000e-07", "2.5e+300").
std::string format_scientific(double v, int fraction_digits);

// Decimal text of an integer.
std::string format_int(std::int64_t v);

}  // namespace meridra::common
