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

// Maps every well-formed character with append(out, position, code point); invalid bytes are copied.
template <class Append>
std::string map_text(std::string_view text, Append append) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    DecodedChar d = decode_utf8(text, i);
    if (!d.valid) {
      out.push_back(text[i]);
    } else {
      append(out, i, d.code_point);
    }
    i += d.length;
  }
  return out;
}

std::string map_simple(std::string_view text, char32_t (*f)(char32_t) noexcept) {
  return map_text(text, [f](std::string& out, std::size_t, char32_t cp) { append_utf8(out, f(cp)); });
}

bool in_ranges(const unicode_tables::Range* ranges, std::size_t count, char32_t cp) {
  const unicode_tables::Range* end = ranges + count;
  const auto* it = std::upper_bound(ranges, end, cp,
                                    [](char32_t c, const unicode_tables::Range& r) { return c < r.first; });
  return it != ranges && cp <= (it - 1)->last;
}

const unicode_tables::SpecialCase* find_special(const unicode_tables::SpecialCase* cases, std::size_t count,
                                                char32_t cp) {
  const unicode_tables::SpecialCase* end = cases + count;
  const auto* it = std::lower_bound(cases, end, cp,
                                    [](const unicode_tables::SpecialCase& s, char32_t c) { return s.from < c; });
  return it != end && it->from == cp ? it : nullptr;
}

bool append_special(std::string& out, const unicode_tables::SpecialCase* cases, std::size_t count, char32_t cp) {
  const unicode_tables::SpecialCase* s = find_special(cases, count, cp);
  if (s == nullptr) return false;
  for (char32_t to : s->to) {
    if (to != 0) append_utf8(out, to);
  }
  return true;
}

// The letter class of the final-sigma rule at a code point: cased, skipped (case-ignorable), or neither.
enum class SigmaClass { Cased, Ignorable, Other };

SigmaClass sigma_class(char32_t cp) {
  if (in_ranges(unicode_tables::kCased, unicode_tables::kCasedCount, cp)) return SigmaClass::Cased;
  if (in_ranges(unicode_tables::kCaseIgnorable, unicode_tables::kCaseIgnorableCount, cp)) return SigmaClass::Ignorable;
  return SigmaClass::Other;
}

// A capital sigma at byte `pos` (two bytes long) ends a word: a cased letter comes before it and none after
// it, case-ignorable characters skipped on both sides.
bool is_final_sigma(std::string_view text, std::size_t pos) {
  bool cased_before = false;
  std::size_t p = pos;
  while (p > 0) {
    DecodedChar d = decode_utf8_before(text, p);
    if (!d.valid) break;
    SigmaClass c = sigma_class(d.code_point);
    if (c == SigmaClass::Ignorable) {
      p -= d.length;
      continue;
    }
    cased_before = c == SigmaClass::Cased;
    break;
  }
  if (!cased_before) return false;
  for (std::size_t i = pos + 2; i < text.size();) {
    DecodedChar d = decode_utf8(text, i);
    if (!d.valid) return true;
    SigmaClass c = sigma_class(d.code_point);
    if (c != SigmaClass::Ignorable) return c != SigmaClass::Cased;
    i += d.length;
  }
  return true;
}

}  // namespace

std::string to_upper_full_utf8(std::string_view text) {
  return map_text(text, [](std::string& out, std::size_t, char32_t cp) {
    if (!append_special(out, unicode_tables::kUpperSpecial, unicode_tables::kUpperSpecialCount, cp)) {
      append_utf8(out, to_upper(cp));
    }
  });
}

std::string to_lower_full_utf8(std::string_view text) {
  constexpr char32_t kCapitalSigma = 0x03A3;
  constexpr char32_t kFinalSigma = 0x03C2;
  return map_text(text, [text](std::string& out, std::size_t pos, char32_t cp) {
    if (cp == kCapitalSigma && is_final_sigma(text, pos)) {
      append_utf8(out, kFinalSigma);
    } else if (!append_special(out, unicode_tables::kLowerSpecial, unicode_tables::kLowerSpecialCount, cp)) {
      append_utf8(out, to_lower(cp));
    }
  });
}

bool is_unicode_whitespace(char32_t cp) noexcept {
  // The ranges rise: the walk ends at the first range above the code point (the third for ASCII text).
  for (const auto& r : unicode_tables::kWhiteSpace) {
    if (cp < r.first) return false;
    if (cp <= r.last) return true;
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

std::string to_upper_utf8(std::string_view text) { return map_simple(text, &to_upper); }
std::string to_lower_utf8(std::string_view text) { return map_simple(text, &to_lower); }

namespace {

// A visible ASCII character: a whole character of its own and no white space.
bool is_visible_ascii(char c) noexcept { return c > ' ' && c < '\x7F'; }

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) noexcept {
  // Most texts trimmed are numbers and names already trimmed: both ends are characters kept.
  if (text.empty() || (is_visible_ascii(text.front()) && is_visible_ascii(text.back()))) return text;
  std::size_t start = 0;
  while (start < text.size()) {
    DecodedChar d = decode_utf8(text, start);
    if (!d.valid || !is_unicode_whitespace(d.code_point)) break;
    start += d.length;
  }
  std::size_t end = text.size();
  while (end > start) {
    DecodedChar d = decode_utf8_before(text, end);
    if (!d.valid || d.length > end - start || !is_unicode_whitespace(d.code_point)) break;
    end -= d.length;
  }
  return text.substr(start, end - start);
}

std::string_view skip_byte_order_mark(std::string_view text) noexcept {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.starts_with(kMark) ? text.substr(kMark.size()) : text;
}

}  // namespace meridra::common
