// UTF-8 decoding and encoding. Invalid sequences never read past the end of the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace meridra::common {

// One decoded code point and the number of bytes it took. An invalid or truncated sequence decodes as
// U+FFFD taking one byte, so a decoding loop always advances.
struct DecodedChar {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

// requires: pos < text.size()
DecodedChar decode_utf8(std::string_view text, std::size_t pos) noexcept;

// The code point that ends just before `end`, for walking a text backwards: its length is the number of
// bytes to step back. A byte that does not end a well-formed sequence decodes as U+FFFD of length 1.
// requires: 0 < end <= text.size()
DecodedChar decode_utf8_before(std::string_view text, std::size_t end) noexcept;

// Appends the UTF-8 form of a code point (invalid code points as U+FFFD).
void append_utf8(std::string& out, char32_t cp);

// True when the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text) noexcept;

// The text with every invalid byte replaced by U+FFFD (valid text comes back unchanged).
std::string to_utf8_lossy(std::string_view text);

// Number of code points, counting each invalid byte as one.
std::size_t utf8_length(std::string_view text) noexcept;

// Number of code points before the first NUL byte (in the whole text when it has none), counted as
// utf8_length counts, in one pass that decodes only the bytes past ASCII.
std::size_t utf8_length_to_nul(std::string_view text) noexcept;

// The 1-based number of the character that holds byte `offset`, counted as utf8_length counts: a byte
// inside a multi-byte character gives that character; an offset at or past the end gives length + 1.
std::size_t utf8_position(std::string_view text, std::size_t offset) noexcept;

}  // namespace meridra::common
