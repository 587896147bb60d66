/*
 * Appends padded numbers to a string; plain fields and years share one helper that places the sign
 * and the fill.
 */
#include "sql/core/datetime/field_format.hpp"

#include <charconv>
#include <string_view>

namespace quorl::core {

namespace {

void append_signed_padded(std::string& out, std::int64_t value, FieldPad pad, int width, bool force_sign) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN defined, whose magnitude does not fit in
  // int64_t.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char buf[24];
  const std::string_view digits(buf,
                                static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, magnitude).ptr - buf));
  const char* sign = negative ? "-" : (force_sign ? "+" : "");
  const int used = static_cast<int>(digits.size()) + (*sign ? 1 : 0);
  const int fill = width > used ? width - used : 0;
  // The sign counts toward the width: -5 at width 4 gives two fill characters, before the sign for
  // blanks and after it for zeros (-005).
  if (pad == FieldPad::Space) out.append(static_cast<std::size_t>(fill), ' ');
  out += sign;
  if (pad == FieldPad::Zero) out.append(static_cast<std::size_t>(fill), '0');
  out += digits;
}

}  // namespace

void append_field(std::string& out, std::int64_t value, FieldPad pad, int width) {
  append_signed_padded(out, value, pad, width, false);
}

void append_year(std::string& out, std::int64_t year, FieldPad pad) {
  if (year >= 0 && year <= 9999) {
    append_signed_padded(out, year, pad, 4, false);
  } else {
    // The fifth character is the sign: -44 becomes -0044.
    append_signed_padded(out, year, pad, 5, true);
  }
}

}  // namespace quorl::core
