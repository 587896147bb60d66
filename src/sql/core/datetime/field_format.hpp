// Numeric fields of rendered dates and times: padding to a width with zeros or blanks, and years, which
// outside 0-9999 carry their sign (ISO 8601's expanded years: +10000, -0001).
#pragma once

#include <cstdint>
#include <string>

namespace quorl::core {

enum class FieldPad : std::uint8_t { None, Zero, Space };

// The decimal value padded on the left to `width` characters (a negative value's sign comes before
// zeros, after blanks); a longer number is written in full.
void append_field(std::string& out, std::int64_t value, FieldPad pad, int width);

// A year: 0-9999 padded to four characters; any other year with its sign and padded to five.
void append_year(std::string& out, std::int64_t year, FieldPad pad);

}  // namespace quorl::core
