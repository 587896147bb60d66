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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Runs of blanks and words are found sixteen bytes at once where sixteen remain: their ends are where a
// bit of the bytes that are not theirs is first set, found without a branch on each byte (whose way out of
// a run of a text's own length would be guessed wrong at nearly every run).
#if defined(__SSE2__)
// Bit k set where byte k of the sixteen at `p` is a blank.
inline unsigned wkt_blanks_of_sixteen(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
  return static_cast<unsigned>(_mm_movemask_epi8(blank));
}

// Bit k set where byte k of the sixteen at `p` goes on a word (a letter, a digit, an underscore).
inline unsigned wkt_word_bytes_of_sixteen(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Letters folded to lower case; no other byte folds into a..z. Bytes past ASCII compare as negative.
  const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
  const __m128i digit =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i in_word = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  return static_cast<unsigned>(_mm_movemask_epi8(in_word));
}
#endif

// The end of the run of blanks that starts at `at` (on a blank).
std::size_t wkt_blank_run_end(std::string_view text, std::size_t at);
// The end of the run of blanks at `at`, or `at` where none is there.
inline std::size_t wkt_blanks_end(std::string_view text, std::size_t at) {
#if defined(__SSE2__)
  if (at + 16 <= text.size()) {
    const unsigned past = ~wkt_blanks_of_sixteen(text.data() + at) & 0xFFFFu;
    return past != 0 ? at + static_cast<unsigned>(__builtin_ctz(past)) : wkt_blank_run_end(text, at + 15);
  }
#endif
  return at < text.size() && wkt_byte_starts(text[at]) == WktByte::Blanks ? wkt_blank_run_end(text, at) : at;
}

// The end of the word at `at` (on a byte that starts one).
inline std::size_t wkt_word_end(std::string_view text, std::size_t at) {
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const unsigned past = ~wkt_word_bytes_of_sixteen(text.data() + at) & 0xFFFFu;
    if (past != 0) return at + static_cast<unsigned>(__builtin_ctz(past));
  }
#endif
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

// The first quote at `at` or after it, or the end of the text: sixteen bytes at once where sixteen remain
// (a name is tens of bytes long; a call to look for it would cost more than the looking).
inline std::size_t wkt_quote_at(std::string_view text, std::size_t at) {
#if defined(__SSE2__)
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
    if (quotes != 0) return at + static_cast<unsigned>(__builtin_ctz(quotes));
  }
#endif
  while (at < text.size() && text[at] != '"') ++at;
  return at;
}

inline WktQuotedRun wkt_quoted_run(std::string_view text, std::size_t at) {
  WktQuotedRun run;
  const std::size_t start = at + 1;
  std::size_t i = start;
  for (;;) {
    const std::size_t quote = wkt_quote_at(text, i);
    if (quote == text.size()) {
      run.end = text.size();
      return run;
    }
    i = quote + 1;
    if (i < text.size() && text[i] == '"') {
      run.doubled = true;
      ++i;
      continue;
    }
    run.closed = true;
    run.end = i;
    run.length = quote - start;
    return run;
  }
}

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
