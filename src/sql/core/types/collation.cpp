/*
 * Compares texts under the three collations and converts between collations and their names.
 * Binary and Rtrim share one byte comparison, while NoCase folds and compares in its own loop.
 */
#include "sql/core/types/collation.hpp"

#include <algorithm>
#include <cstring>

#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) noexcept {
  std::size_t n = std::min(a.size(), b.size());
  // memcmp compares bytes as unsigned values. It is skipped when n is 0 because an empty view may
  // hold a null pointer, which memcmp must not be given.
  int r = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (r != 0) return r < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.size() <=> b.size();
}

// Only U+0020 is dropped, so a trailing tab still counts in a comparison.
std::string_view trim_trailing_spaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

const char* collation_name(Collation c) noexcept {
  switch (c) {
    case Collation::Binary: return "Binary";
    case Collation::NoCase: return "NoCase";
    case Collation::Rtrim: return "Rtrim";
  }
  return "Binary";
}

std::string collation_to_string(std::optional<Collation> c, std::string_view fallback) {
  return c ? std::string(collation_name(*c)) : std::string(fallback);
}

std::strong_ordering compare_text(Collation c, std::string_view left, std::string_view right) noexcept {
  switch (c) {
    case Collation::Binary:
      return compare_bytes(left, right);
    case Collation::NoCase: {
      std::size_t n = std::min(left.size(), right.size());
      for (std::size_t i = 0; i < n; ++i) {
        // Folding to lower case decides where the characters between the two cases sort: '_' (95)
        // comes before 'A' (folded to 97), though Binary puts it after 'A' (65).
        unsigned char a = ascii_lower(static_cast<unsigned char>(left[i]));
        unsigned char b = ascii_lower(static_cast<unsigned char>(right[i]));
        if (a != b) return a <=> b;
      }
      // Reached only when the shared length matches, so "abc" sorts before "ABCD".
      return left.size() <=> right.size();
    }
    case Collation::Rtrim:
      return compare_bytes(trim_trailing_spaces(left), trim_trailing_spaces(right));
  }
  return compare_bytes(left, right);
}

EngineResult<Collation> collation_from_name(std::string_view name) {
  if (equals_ignore_ascii_case(name, "binary")) return Collation::Binary;
  if (equals_ignore_ascii_case(name, "nocase")) return Collation::NoCase;
  if (equals_ignore_ascii_case(name, "rtrim")) return Collation::Rtrim;
  return meridra::common::Err{EngineError::parse("no such collation sequence: " + std::string(name))};
}

}  // namespace quorl::core
