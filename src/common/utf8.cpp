/*
 * Converts between UTF-8 bytes and code points, keeping no state between calls. decode_utf8 is the
 * base: the backward decoder, the validity test, the lossy copy and the counters rely on the
 * length it gives. That length is at least 1 even for a bad byte, so their loops end and agree on
 * what one character is. append_utf8 goes the other way.
 */
#include "common/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace meridra::common {

DecodedChar decode_utf8(std::string_view text, std::size_t pos) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char b0 = s[pos];
  constexpr DecodedChar bad{0xFFFD, 1, false};
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t len;
  char32_t cp;
  char32_t min;
  // The lead byte gives the length and the top bits; `min` is the smallest code point that needs
  // this length, so C0 80, which decodes to 0, is refused below.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  else return bad;
  if (n - pos < len) return bad;
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = s[pos + i];
    if ((b & 0xC0) != 0x80) return bad;
    // Six bits a byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;
  return {cp, len, true};
}

DecodedChar decode_utf8_before(std::string_view text, std::size_t end) noexcept {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  DecodedChar d = decode_utf8(text, start);
  // The sequence must reach `end` exactly: in 41 80 the walk back stops at 41, whose length 1
  // leaves the 80 unclaimed, so the 80 is invalid.
  if (d.valid && start + d.length == end) return d;
  return {0xFFFD, 1, false};
}

void append_utf8(std::string& out, char32_t cp) {
  // Replaced before the length is chosen, so the output is well-formed for any input.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII needs no decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    DecodedChar d = decode_utf8(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  // Only a first estimate: each invalid byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    DecodedChar d = decode_utf8(text, i);
    if (d.valid) out.append(text.substr(i, d.length));
    else append_utf8(out, 0xFFFD);
    i += d.length;
  }
  return out;
}

std::size_t utf8_length(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) i += decode_utf8(text, i).length;
  return count;
}

std::size_t utf8_length_to_nul(std::string_view text) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b == 0) break;
    if (b >= 0x80) {
      // A NUL is never part of a longer character (continuation bytes are 0x80-0xBF): decoding stops at it.
      i += decode_utf8(text, i).length;
      ++count;
      continue;
    }
    // Eight ASCII bytes of which none is NUL are eight characters.
    std::uint64_t w = 0;
    // memcpy reads at any alignment. Once no byte has its high bit set, taking 1 from each byte
    // sets a high bit only where a zero byte borrows.
    if (n - i >= 8 && (std::memcpy(&w, s + i, 8), (w & kHigh) == 0 && ((w - kOnes) & ~w & kHigh) == 0)) {
      i += 8;
      count += 8;
      continue;
    }
    ++i;
    ++count;
  }
  return count;
}

std::size_t utf8_position(std::string_view text, std::size_t offset) noexcept {
  std::size_t count = 0;
  std::size_t i = 0;
  // For C3 A9 61, offset 1 gives 1, offset 2 gives 2 and offset 3 gives 3.
  for (; i < text.size() && i <= offset; ++count) i += decode_utf8(text, i).length;
  return offset < text.size() ? count : count + 1;
}

}  // namespace meridra::common
