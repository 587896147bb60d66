#include "crs/wkt/wkt_text.hpp"

#include <cmath>
#include <cstdint>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"

namespace meridra::crs {

std::string wkt_number_text(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    return common::format_int(common::saturating_cast<std::int64_t>(value));
  }
  return common::format_shortest(value);
}

std::string wkt_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

std::string wkt_quoted(std::string_view text) { return "\"" + wkt_escape(text) + "\""; }

std::string wkt_code_number_text(double value) {
  if (std::isfinite(value) && value == std::trunc(value)) {
    return common::format_int(common::saturating_cast<std::int64_t>(value));
  }
  return common::format_shortest(value);
}

}  // namespace meridra::crs
