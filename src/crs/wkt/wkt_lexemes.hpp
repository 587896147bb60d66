// What the WKT reader's two front ends agree on about bytes: which byte starts what, how far a word, a
// number, a quoted text and a bare date run, and what a number's digits read as. The lexer (tokenize_wkt)
// and the reading straight into a tree (read_wkt_tree_at_once) read through them, so that the two cut a
// text into the same pieces. Pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace meridra::crs {

constexpr bool wkt_is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool wkt_is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool wkt_is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What a byte starts.
enum class WktByte : std::uint8_t { Other, Blanks, Quoted, Open, Close, Comma, Word, Number };

// The byte's kind, and whether a word goes on with it (letters, digits, underscores), in one table.
struct WktByteClass {
  WktByte starts = WktByte::Other;
  bool in_word = false;
};

inline constexpr std::array<WktByteClass, 256> kWktBytes = [] {
  std::array<WktByteClass, 256> bytes{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    WktByteClass& b = bytes[static_cast<std::size_t>(c)];
    b.in_word = wkt_is_ascii_letter(ch) || wkt_is_digit(ch) || ch == '_';
    if (wkt_is_blank(ch)) {
      b.starts = WktByte::Blanks;
    } else if (ch == '"') {
      b.starts = WktByte::Quoted;
    } else if (ch == '[' || ch == '(') {
      b.starts = WktByte::Open;
    } else if (ch == ']' || ch == ')') {
      b.starts = WktByte::Close;
    } else if (ch == ',') {
      b.starts = WktByte::Comma;
    } else if (wkt_is_ascii_letter(ch) || ch == '_') {
      b.starts = WktByte::Word;
    } else if (wkt_is_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
      b.starts = WktByte::Number;
    }
  }
  return bytes;
}();

inline WktByte wkt_byte_starts(char c) { return kWktBytes[static_cast<unsigned char>(c)].starts; }
inline bool wkt_in_word(char c) { return kWktBytes[static_cast<unsigned char>(c)].in_word; }

// The end of the run of blanks that starts at `at` (on a blank).
std::size_t wkt_blank_run_end(std::string_view text, std::size_t at);
// The end of the run of blanks at `at`, or `at` where none is there.
inline std::size_t wkt_blanks_end(std::string_view text, std::size_t at) {
  return at < text.size() && wkt_byte_starts(text[at]) == WktByte::Blanks ? wkt_blank_run_end(text, at) : at;
}

// The end of the word at `at` (on a byte that starts one).
inline std::size_t wkt_word_end(std::string_view text, std::size_t at) {
  while (at < text.size() && wkt_in_word(text[at])) ++at;
  return at;
}

// A quoted text: the opening quote at `at`. `end` is past the closing quote; `length` the bytes between
// the quotes; `doubled` whether they hold doubled quotes, each of which stands for one.
struct WktQuotedRun {
  bool closed = false;  // false: no closing quote (end is then the end of the text)
  bool doubled = false;
  std::size_t end = 0;
  std::size_t length = 0;
};
WktQuotedRun wkt_quoted_run(std::string_view text, std::size_t at);

// The length of the ISO 8601 date, and time, that starts at `at` as WKT2 writes one bare (a time origin
// TIMEORIGIN[1980-01-06], a time extent): a year of four digits and a hyphen, a month and day or a day of
// the year, then optionally "T", hours, minutes, seconds with a fraction and a zone ("Z", "+01:00"). 0
// where no such date stands there, or where more letters or digits run on after it.
std::size_t wkt_datetime_length(std::string_view text, std::size_t at);

// The number that starts at `at` (on a byte that starts one): the longest run of digits, points and
// exponent marks, with a sign only first or right after an exponent mark, which must be one well-formed
// decimal number. `end` is the end of the run; `value` none where the run is no number, and an infinity
// where its digits are too large for a double. The run holds no letters but exponent marks, so "inf" and
// "nan" cannot reach the conversion.
struct WktNumberRun {
  std::size_t end = 0;
  std::optional<double> value;
};
WktNumberRun wkt_number_at(std::string_view text, std::size_t at);

}  // namespace meridra::crs
