// ASCII case folding, the one rule of both the coordinate library and the SQL engine for names that compare
// without regard to case (WKT keywords, method and parameter names, SQL identifiers and keywords, PRAGMA
// and collation names): the letters A-Z and a-z fold onto each other, every other byte stays exactly as
// it is. No Unicode folding and no trimming: a UTF-8 sequence never changes, so folding keeps a text
// valid UTF-8 and of the same length.
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/word_hash.hpp"

namespace meridra::common {

constexpr char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr unsigned char ascii_lower(unsigned char c) noexcept {
  return static_cast<unsigned char>(ascii_lower(static_cast<char>(c)));
}
constexpr unsigned char ascii_upper(unsigned char c) noexcept {
  return static_cast<unsigned char>(ascii_upper(static_cast<char>(c)));
}

// A copy of the text with A-Z lowered (upper-cased: a-z raised).
inline std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}
inline std::string to_ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// Whole-text equality after folding both sides.
constexpr bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Whether the text begins with the prefix, both folded.
constexpr bool starts_with_ignore_ascii_case(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && equals_ignore_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Whether `needle` occurs in `text`, both folded (an empty needle occurs in every text).
constexpr bool contains_ignore_ascii_case(std::string_view text, std::string_view needle) noexcept {
  if (needle.size() > text.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (equals_ignore_ascii_case(text.substr(i, needle.size()), needle)) return true;
  }
  return false;
}

// A hash and an equality of texts with A-Z folded onto a-z, for tables looked up by a name in any case.
// Texts equal after folding hash alike (some unequal ones do too, which the equality tells apart).
struct AsciiFoldedHash {
  std::size_t operator()(std::string_view text) const noexcept { return word_hash(text, 0x2020202020202020ull); }
};
struct AsciiFoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return equals_ignore_ascii_case(a, b); }
};

}  // namespace meridra::common
