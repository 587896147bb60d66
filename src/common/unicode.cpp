#include "common/unicode.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/utf8.hpp"
#include "unicode_tables.hpp"

namespace meridra::common {

namespace {

// Case tables hold runs (first code point, last code point, delta); find the run holding cp.
char32_t map_case(const unicode_tables::CaseRun* runs, std::size_t count, char32_t cp) {
  const unicode_tables::CaseRun* end = runs + count;
  const auto* it = std::upper_bound(runs, end, cp,
                                    [](char32_t c, const unicode_tables::CaseRun& r) { return c < r.first; });
  if (it == runs) return cp;
  --it;
  if (cp > it->last) return cp;
  if (it->stride == 2 && ((cp - it->first) & 1) != 0) return cp;
  return static_cast<char32_t>(static_cast<std::int64_t>(cp) + it->delta);
}

std::string map_text(std::string_view text, char32_t (*f)(char32_t) noexcept) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    DecodedChar d = decode_utf8(text, i);
    if (!d.valid) {
      out.push_back(text[i]);
    } else {
      append_utf8(out, f(d.code_point));
    }
    i += d.length;
  }
  return out;
}

}  // namespace

bool is_unicode_whitespace(char32_t cp) noexcept {
  for (const auto& r : unicode_tables::kWhiteSpace) {
    if (cp >= r.first && cp <= r.last) return true;
  }
  return false;
}

char32_t to_upper(char32_t cp) noexcept {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  return map_case(unicode_tables::kUpper, unicode_tables::kUpperCount, cp);
}

char32_t to_lower(char32_t cp) noexcept {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  return map_case(unicode_tables::kLower, unicode_tables::kLowerCount, cp);
}

std::string to_upper_utf8(std::string_view text) { return map_text(text, &to_upper); }
std::string to_lower_utf8(std::string_view text) { return map_text(text, &to_lower); }

std::string_view trim_unicode_whitespace(std::string_view text) noexcept {
  std::size_t start = 0;
  while (start < text.size()) {
    DecodedChar d = decode_utf8(text, start);
    if (!d.valid || !is_unicode_whitespace(d.code_point)) break;
    start += d.length;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last code point.
    std::size_t p = end - 1;
    while (p > start && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80 && end - p < 4) --p;
    DecodedChar d = decode_utf8(text, p);
    if (!d.valid || p + d.length != end || !is_unicode_whitespace(d.code_point)) break;
    end = p;
  }
  return text.substr(start, end - start);
}

}  // namespace meridra::common
