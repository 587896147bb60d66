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
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  // Straight into the text: the integral values as integers, every other one in the shortest fixed form
  // (up to the 309 integer digits of the largest double).
  char buf[400];
  const std::to_chars_result written =
      value == std::trunc(value) && std::fabs(value) < 1e15
          ? std::to_chars(buf, buf + sizeof buf, common::saturating_cast<std::int64_t>(value))
          : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  out.append(buf, written.ptr);
}

namespace {

// The text with every double quote doubled, appended in runs between the quotes.
void append_escaped(std::string& out, std::string_view text) {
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

void append_wkt_quoted(std::string& out, std::string_view text) {
  out += '"';
  append_escaped(out, text);
  out += '"';
}

std::string wkt_code_number_text(double value) {
  if (std::isfinite(value) && value == std::trunc(value)) {
    return common::format_int(common::saturating_cast<std::int64_t>(value));
  }
  return common::format_shortest(value);
}

}  // namespace meridra::crs
