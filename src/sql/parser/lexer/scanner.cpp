/*
 * Cuts SQL text into tokens. split_token looks at the first byte of the remaining text and either
 * matches an operator in place or hands over to a scan_ helper, which returns a token, a skip or
 * an error with lengths counted from the token's start. TokenScanner::scan calls it in a loop,
 * passes over blanks and comments, and adds offsets and line positions. Token texts are views into
 * the input, not copies, so they must not outlive it.
 */
#include "sql/parser/lexer/scanner.hpp"

#include <string>

namespace quorl::parser {
namespace {

using K = TokenKind;
using E = SqlFrontEndError::Kind;

// Vertical tab (11) is not in the set, so it starts an ILLEGAL token instead of being skipped.
bool is_space(uint8_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_hex(uint8_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_alpha(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A byte that would glue onto a number and make it malformed.
bool is_word_byte(uint8_t c) { return is_alpha(c) || c >= 128; }
// Bytes from 128 up count as name bytes, which keeps multi-byte UTF-8 characters whole without
// decoding them.
bool is_name_byte(uint8_t c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '$' || c >= 128; }

using Split = std::variant<SplitToken, SqlFrontEndError>;

// The cast matters where char is signed: without it, bytes from 128 up would be negative and fail
// the `>= 128` tests.
uint8_t at(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

SplitToken token(K kind, std::string_view s, size_t n) { return SplitToken{kind, s.substr(0, n), n}; }
SplitToken skip(size_t n) { return SplitToken{std::nullopt, {}, n}; }
SqlFrontEndError error(E kind) { return SqlFrontEndError::lexer(kind); }

// `len` runs from the start of the number, not from the bad byte, and becomes the span's length
// later on.
SqlFrontEndError bad_number(std::string_view s, size_t len) {
  auto e = error(E::BadNumber);
  e.text = std::string(s.substr(0, len));
  e.length = len;
  return e;
}

SqlFrontEndError malformed_hex(size_t len, bool forgot_digits) {
  auto e = error(E::MalformedHexInteger);
  e.length = len;
  e.text = forgot_digits ? "Did you forget to add digits after '0x' or '0X'?"
                         : "There are some invalid digits after '0x' or '0X'";
  return e;
}

// Runs over digits and "_" separators from i; a separator needs a digit on both sides. Returns the end of
// the run, or the position of a misplaced separator as an error.
std::variant<size_t, SqlFrontEndError> digit_run(std::string_view s, size_t i, bool hex) {
  auto digit = [hex](uint8_t c) { return hex ? is_hex(c) : is_digit(c); };
  while (i < s.size()) {
    uint8_t c = at(s, i);
    if (digit(c)) {
      ++i;
    } else if (c == '_') {
      // Looks one byte back and one ahead. `1_000` passes as a run of 5, while `1__2` stops at the
      // first separator with length 1. In `1._5` the byte before the separator is the point, so it
      // fails too.
      if (i > 0 && digit(at(s, i - 1)) && i + 1 < s.size() && digit(at(s, i + 1))) {
        ++i;
      } else {
        return bad_number(s, i);
      }
    } else {
      break;
    }
  }
  return i;
}

Split scan_exponent(std::string_view s, size_t i) {  // i just after the e
  size_t j = i;
  if (j < s.size() && (at(s, j) == '+' || at(s, j) == '-')) ++j;
  if (j >= s.size()) return bad_number(s, s.size());
  // The bad byte is included when it would glue onto the number: `1e+x` reports length 4, but `1e
  // ` reports 2.
  if (!is_digit(at(s, j))) return bad_number(s, is_word_byte(at(s, j)) ? j + 1 : j);
  auto run = digit_run(s, j, false);
  if (auto* e = std::get_if<SqlFrontEndError>(&run)) return *e;
  size_t end = std::get<size_t>(run);
  if (end < s.size() && is_word_byte(at(s, end))) return bad_number(s, end + 1);
  return token(K::FLOAT_LITERAL, s, end);
}

Split scan_fraction(std::string_view s, size_t i) {  // i just after the point
  // The run may be empty, so `1.` is a float and `1.e5` goes on to the exponent.
  auto run = digit_run(s, i, false);
  if (auto* e = std::get_if<SqlFrontEndError>(&run)) return *e;
  size_t end = std::get<size_t>(run);
  if (end < s.size()) {
    uint8_t c = at(s, end);
    if (c == 'e' || c == 'E') return scan_exponent(s, end + 1);
    if (is_word_byte(c)) return bad_number(s, end + 1);
  }
  return token(K::FLOAT_LITERAL, s, end);
}

// `0x` alone and `0x+` report missing digits with length 2; `0xg` reports an invalid digit with
// length 3. A separator right after the prefix is a bad number instead.
Split scan_hex(std::string_view s) {  // s starts with 0x
  if (s.size() == 2) return malformed_hex(2, true);
  uint8_t c = at(s, 2);
  if (c == '_') return bad_number(s, 2);
  if (!is_hex(c)) return is_word_byte(c) ? malformed_hex(3, false) : malformed_hex(2, true);
  auto run = digit_run(s, 2, true);
  if (auto* e = std::get_if<SqlFrontEndError>(&run)) return *e;
  size_t end = std::get<size_t>(run);
  if (end < s.size() && is_word_byte(at(s, end))) return malformed_hex(end + 1, false);
  return token(K::INTEGER_LITERAL, s, end);
}

Split scan_number(std::string_view s) {
  // Hex has to be tested first; otherwise the decimal run would end after the 0 and the x would
  // make it a bad number.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return scan_hex(s);
  auto run = digit_run(s, 0, false);
  if (auto* e = std::get_if<SqlFrontEndError>(&run)) return *e;
  size_t end = std::get<size_t>(run);
  if (end < s.size()) {
    uint8_t c = at(s, end);
    if (c == 'e' || c == 'E') return scan_exponent(s, end + 1);
    if (c == '.') return scan_fraction(s, end + 1);
    if (is_word_byte(c)) return bad_number(s, end + 1);
  }
  return token(K::INTEGER_LITERAL, s, end);
}

// A doubled quote character stands for one inside the literal and does not end it. `'it''s'` is
// taken as a single token of 7 bytes, and its text keeps the outer quotes and the doubling, so
// unquoting is left to the consumer.
Split scan_quoted(std::string_view s, K kind) {
  uint8_t q = at(s, 0);
  size_t i = 1;
  while (i < s.size()) {
    if (at(s, i) == q) {
      if (i + 1 < s.size() && at(s, i + 1) == q) {
        i += 2;
        continue;
      }
      return token(kind, s, i + 1);
    }
    ++i;
  }
  return error(E::UnterminatedLiteral);
}

Split scan_blob(std::string_view s) {  // s starts with X'
  size_t i = 2;
  bool all_hex = true;
  while (i < s.size() && s[i] != '\'') {
    if (!is_hex(at(s, i))) all_hex = false;
    ++i;
  }
  // Malformed blobs come back as ILLEGAL tokens rather than as errors. An unclosed one takes the
  // rest of the input; a closed one with a bad digit or an odd count ends after its quote.
  if (i >= s.size()) return token(K::ILLEGAL, s, s.size());
  size_t digits = i - 2;
  if (!all_hex || digits % 2 != 0) return token(K::ILLEGAL, s, i + 1);
  // The text holds just the digits, while `consumed` covers the wrapping as well: X'0AFF' gives
  // text 0AFF and consumes 7 bytes.
  return SplitToken{K::BLOB_LITERAL, s.substr(2, digits), i + 1};
}

Split scan_illegal(std::string_view s) {
  // The first byte is taken unconditionally, so the scanner moves forward even on input it cannot
  // classify.
  size_t i = 1;
  while (i < s.size() && !is_space(at(s, i))) ++i;
  return token(K::ILLEGAL, s, i);
}

Split scan_word(std::string_view s) {
  size_t i = 0;
  bool ascii = true;
  while (i < s.size() && is_name_byte(at(s, i))) {
    if (at(s, i) >= 128) ascii = false;
    ++i;
  }
  K kind = K::IDENTIFIER;
  // Limits the keyword lookup to ASCII words of 2 to 17 bytes; CURRENT_TIMESTAMP has 17. A longer
  // keyword would stay an identifier until this bound is raised.
  if (ascii && i >= 2 && i <= 17) {
    if (auto kw = keyword_kind(s.substr(0, i))) kind = *kw;
  }
  return token(kind, s, i);
}

}  // namespace

// `s` must not be empty, since the first byte is read at once; scan() checks for the end of input
// before calling. Operators are matched with their longest form first, so `<=` does not become `<`
// and `=`.
std::variant<SplitToken, SqlFrontEndError> split_token(std::string_view s) {
  uint8_t c = at(s, 0);
  auto next_is = [&](size_t i, char ch) { return i < s.size() && s[i] == ch; };
  switch (c) {
    case 9: case 10: case 12: case 13: case 32: {
      size_t i = 1;
      while (i < s.size() && is_space(at(s, i))) ++i;
      return skip(i);
    }
    case '-':
      if (next_is(1, '-')) {
        size_t i = 2;
        while (i < s.size() && s[i] != '\n') ++i;
        // The newline is swallowed with the comment; a comment that ends at the end of input has
        // none to take.
        return skip(i < s.size() ? i + 1 : i);
      }
      // `->` and `->>` share one kind, so the token's text has to tell them apart.
      if (next_is(1, '>')) return token(K::JSON_ARROW, s, next_is(2, '>') ? 3 : 2);
      return token(K::MINUS, s, 1);
    case '/':
      if (next_is(1, '*')) {
        for (size_t i = 2; i + 1 < s.size(); ++i)
          if (s[i] == '*' && s[i + 1] == '/') return skip(i + 2);
        return error(E::UnterminatedBlockComment);
      }
      return token(K::SLASH, s, 1);
    case '(': return token(K::LEFT_PAREN, s, 1);
    case ')': return token(K::RIGHT_PAREN, s, 1);
    case ',': return token(K::COMMA, s, 1);
    case ';': return token(K::SEMICOLON, s, 1);
    case '%': return token(K::PERCENT, s, 1);
    case '&': return token(K::BIT_AND, s, 1);
    case '*': return token(K::STAR, s, 1);
    case '+': return token(K::PLUS, s, 1);
    case '~': return token(K::BIT_NOT, s, 1);
    case '=': return token(K::EQUALS, s, next_is(1, '=') ? 2 : 1);
    case '!':
      if (next_is(1, '=')) return token(K::NOT_EQUALS, s, 2);
      return error(E::ExpectedEqualsSign);
    case '<':
      if (next_is(1, '=')) return token(K::LESS_EQUAL, s, 2);
      if (next_is(1, '>')) return token(K::NOT_EQUALS, s, 2);
      if (next_is(1, '<')) return token(K::SHIFT_LEFT, s, 2);
      return token(K::LESS_THAN, s, 1);
    case '>':
      if (next_is(1, '=')) return token(K::GREATER_EQUAL, s, 2);
      if (next_is(1, '>')) return token(K::SHIFT_RIGHT, s, 2);
      return token(K::GREATER_THAN, s, 1);
    case '|': return next_is(1, '|') ? token(K::CONCAT, s, 2) : token(K::BIT_OR, s, 1);
    case '.':
      // A point followed by a digit begins a float such as `.5`; otherwise it is the name
      // separator.
      if (s.size() > 1 && is_digit(at(s, 1))) return scan_fraction(s, 1);
      return token(K::DOT, s, 1);
    case '\'': return scan_quoted(s, K::STRING_LITERAL);
    case '"':
    case '`': return scan_quoted(s, K::IDENTIFIER);
    case '[': {
      // Bracketed names have no escape: the first `]` ends the name.
      auto close = s.find(']', 1);
      if (close == std::string_view::npos) return error(E::UnterminatedBracket);
      return token(K::IDENTIFIER, s, close + 1);
    }
    case '?': {
      size_t i = 1;
      while (i < s.size() && is_digit(at(s, i))) ++i;
      if (i == 1) return SplitToken{K::VARIABLE, s.substr(1, 0), 1};
      if (i == s.size() && s.substr(1).find_first_not_of('0') == std::string_view::npos)
        return error(E::BadVariableName);
      // Numbered parameters drop their prefix, so `?12` has text 12 and consumes 3 bytes, and a
      // bare `?` has empty text. The named forms below keep their prefix character in the text.
      return SplitToken{K::VARIABLE, s.substr(1, i - 1), i};
    }
    case ':': case '@': case '$': case '#': {
      size_t i = 1;
      while (i < s.size() && is_name_byte(at(s, i))) ++i;
      if (i == 1) return error(E::BadVariableName);
      return token(K::VARIABLE, s, i);
    }
    default: break;
  }
  if (is_digit(c)) return scan_number(s);
  // Must come before the word test, because x is also a letter and `x'..'` would otherwise split
  // into an identifier and a string.
  if ((c == 'x' || c == 'X') && next_is(1, '\'')) return scan_blob(s);
  if (is_alpha(c) || c == '_' || c >= 128) return scan_word(s);
  return scan_illegal(s);
}

// Walks the consumed bytes, so newlines inside strings and block comments also move the line
// count. The loop reads from the old offset_, which is why offset_ is raised last.
void TokenScanner::advance(size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (text_[offset_ + i] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
  offset_ += n;
}

// An empty optional marks the end of input.
std::variant<std::optional<ScannedToken>, SqlFrontEndError> TokenScanner::scan() {
  for (;;) {
    if (offset_ >= text_.size()) return std::optional<ScannedToken>{};
    auto r = split_token(text_.substr(offset_));
    if (auto* e = std::get_if<SqlFrontEndError>(&r)) {
      // Runs before advance(), so the position is where the bad token starts. The scanner stays
      // there, and another call reports the same error.
      e->set_error_position(line_, column_, offset_);
      return *e;
    }
    auto& t = std::get<SplitToken>(r);
    size_t start = offset_;
    // Guards the loop: a token that consumed nothing would otherwise repeat forever.
    if (t.consumed == 0) return std::optional<ScannedToken>{};
    advance(t.consumed);
    if (!t.kind) continue;
    return std::optional<ScannedToken>(ScannedToken{*t.kind, t.text, start, offset_});
  }
}

}  // namespace quorl::parser
