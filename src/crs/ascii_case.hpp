// ASCII case folding for the name lookups of the CRS text formats: WKT keywords and the method and
// parameter names compare A-Z equal to a-z and every other byte exactly (no Unicode folding, no trimming).
#pragma once

#include <string_view>

namespace meridra::crs {

constexpr char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whole-text equality after folding A-Z to a-z on both sides.
constexpr bool ascii_iequals(std::string_view x, std::string_view y) noexcept {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (ascii_lower(x[i]) != ascii_lower(y[i])) return false;
  }
  return true;
}

}  // namespace meridra::crs
