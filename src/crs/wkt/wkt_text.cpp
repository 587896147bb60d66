/*
 * Turns numbers and strings into the spellings WKT uses; the functions that return a string build
 * it through the same appending code as those that write at the end of a caller's text, so both
 * forms agree.
 */
#include "crs/wkt/wkt_text.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"

namespace meridra::crs {

std::string wkt_number_text(double value) {
  std::string out;
  append_wkt_number(out, value);
  return out;
}

void append_wkt_number(std::string& out, double value) {
  // Straight into the text: the integral values as integers, every other one as format_shortest writes it.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    // Below 1e15 an integer has at most 15 digits and a sign, 16 characters, so the conversion
    // always fits and its error code needs no look.
    char buf[24];
    const std::to_chars_result written =
        std::to_chars(buf, buf + sizeof buf, common::saturating_cast<std::int64_t>(value));
    out.append(buf, written.ptr);
    return;
  }
  common::append_shortest(out, value);
}

namespace {

// The text with every double quote doubled, appended in runs between the quotes.
void append_escaped(std::string& out, std::string_view text) {
  // For a"b the first pass appends a" and a second quote, leaving b for the append after the loop.
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"')) {
    out.append(text.substr(0, quote + 1));
    out += '"';
    text.remove_prefix(quote + 1);
  }
  out.append(text);
}

}  // namespace

std::string wkt_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

std::string wkt_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_wkt_quoted(out, text);
  return out;
}

// The text must not be a view into `out`, whose storage may move as it grows.
void append_wkt_quoted(std::string& out, std::string_view text) {
  out += '"';
  append_escaped(out, text);
  out += '"';
}

std::string wkt_code_number_text(double value) {
  // With no 1e15 limit here, 1e20 saturates to 9223372036854775807.
  if (std::isfinite(value) && value == std::trunc(value)) {
    return common::format_int(common::saturating_cast<std::int64_t>(value));
  }
  return common::format_shortest(value);
}

}  // namespace meridra::crs
