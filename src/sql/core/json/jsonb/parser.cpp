/*
 * Converts JSON or JSON5 text to JSONB in one pass by recursive descent. `value` looks at the
 * first character and hands over to the method for that kind of element; arrays and objects call
 * back into it for what they hold. Strings, numbers and containers start with a one-byte
 * placeholder header, append their payload and call `finish`, which writes the header once the
 * size is known. Positions travel as arguments and results, so the output is the only shared state
 * that changes.
 */
#include "sql/core/json/jsonb/parser.hpp"

#include "sql/core/types/ascii.hpp"

namespace quorl::core {

using meridra::common::Err;

namespace {

// Every container adds 2 to the depth and one opened at this depth is refused: at most 500 levels.
constexpr unsigned kMaxDepth = 1000;

JsonParseError fault(const char* message, std::size_t pos) { return JsonParseError{message, pos}; }

bool is_hex(char c) noexcept { return hex_digit_value(c) >= 0; }

// Characters of a key written without quotes: ASCII letters and digits, '_', '$', and every byte of a
// non-ASCII character. None of them needs escaping in JSON, so such a key is stored as plain Text.
bool is_identifier_byte(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || is_ascii_digit(c) || c == '_' || c == '$' || u >= 0x80;
}

class Reader {
 public:
  Reader(JsonbValue& out, std::string_view text) : out_(out), t_(text), n_(text.size()) {}

  // Leading white space is skipped here, so callers may pass the offset right after a colon; what
  // follows the value is left to them.
  JsonParseResult<std::size_t> value(std::size_t s, unsigned depth) {
    if (depth > kMaxDepth) return Err{fault("Too deep", s)};
    const std::size_t p = skip_json5_whitespace(t_, s);
    if (p >= n_) return Err{fault("Unexpected end of input", p)};
    const char c = t_[p];
    switch (c) {
      case '"':
      case '\'': return string(p);
      case 'n':
      case 'N': return null_or_nan(p);
      case 't': return word(p, "true", JsonbElementType::True, "Expected true");
      case 'f': return word(p, "false", JsonbElementType::False, "Expected false");
      case '[': return array(p, depth);
      case '{': return object(p, depth);
      default:
        if (is_ascii_digit(c) || c == '+' || c == '-' || c == '.' || c == 'i' || c == 'I') return number(p);
        return Err{fault("Unexpected character", p)};
    }
  }

 private:
  // The size bits stay zero: for null, true and false this byte is the whole element, for the rest
  // a placeholder.
  void push_type(JsonbElementType t) { out_.push_back(static_cast<std::uint8_t>(t)); }
  void append(std::string_view bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

  // Gives the element begun with a placeholder at `start` its final header.
  JsonParseResult<meridra::common::Unit> finish(std::size_t start, JsonbElementType type, std::size_t pos) {
    // The payload is everything after the placeholder: abc begun at 0 makes the output 4 bytes
    // long, so 4 - 0 - 1 = 3. Inner elements are finished before the container around them, so
    // their final headers are counted in its size.
    if (!place_jsonb_header(out_, start, type, out_.size() - start - 1, false).ok()) {
      return Err{fault("Failed to write header", pos)};
    }
    return meridra::common::Unit{};
  }

  JsonParseResult<std::size_t> word(std::size_t p, std::string_view w, JsonbElementType type, const char* err) {
    if (t_.substr(p, w.size()) != w) return Err{fault(err, p)};
    push_type(type);
    return p + w.size();
  }

  JsonParseResult<std::size_t> null_or_nan(std::size_t p) {
    if (t_.substr(p, 4) == "null") {
      push_type(JsonbElementType::Null);
      return p + 4;
    }
    // NaN has no JSON form; it is stored as null.
    if (equals_ignore_ascii_case(t_.substr(p, 3), "nan")) {
      push_type(JsonbElementType::Null);
      return p + 3;
    }
    // Fewer than four characters left is reported as cut short: `nul` at the end of the text fails
    // here, `nulx` below.
    if (n_ - p < 4) return Err{fault("Unexpected end of input", p)};
    return Err{fault("Expected null or nan", p)};
  }

  // A number is copied as written (a leading '+' dropped); its form must be complete: digits before or
  // after the point, and digits after an exponent letter.
  JsonParseResult<std::size_t> number(std::size_t p) {
    const std::size_t start = out_.size();
    push_type(JsonbElementType::Int);
    bool json5 = false;
    bool real = false;
    std::size_t pos = p;
    if (t_[pos] == '-') {
      // Stored now, since the digits are appended later without the sign.
      out_.push_back('-');
      ++pos;
    } else if (t_[pos] == '+') {
      json5 = true;
      ++pos;
    }
    if (pos >= n_) return Err{fault("Not a digigt", pos)};
    // Letters match in either case. The sign is already in the output, so -Infinity is stored as
    // -9e999.
    if (t_[pos] == 'i' || t_[pos] == 'I') {
      static constexpr std::string_view kWord = "infinity";
      for (std::size_t k = 0; k < kWord.size(); ++k) {
        if (pos + k >= n_) return Err{fault("incomplete infinity", pos)};
        if (ascii_lower(static_cast<unsigned char>(t_[pos + k])) != kWord[k]) return Err{fault("Invalid number", pos)};
      }
      // Infinity is kept as a number that overflows every double when read back.
      append("9e999");
      MERIDRA_CHECK(finish(start, JsonbElementType::Float5, pos));
      return pos + kWord.size();
    }
    // Tested before the decimal digits, which would take the 0 alone and stop at the x. Prefix and
    // digits are kept as written: 0x1F is stored as those four characters.
    if (t_[pos] == '0' && pos + 1 < n_ && (t_[pos + 1] == 'x' || t_[pos + 1] == 'X')) {
      append(t_.substr(pos, 2));
      pos += 2;
      if (pos >= n_ || !is_hex(t_[pos])) return Err{fault("Invalid hex digit", pos)};
      const std::size_t digits = pos;
      while (pos < n_ && is_hex(t_[pos])) ++pos;
      append(t_.substr(digits, pos - digits));
      MERIDRA_CHECK(finish(start, JsonbElementType::Int5, pos));
      return pos;
    }
    const std::size_t int_start = pos;
    while (pos < n_ && is_ascii_digit(t_[pos])) ++pos;
    const std::size_t int_digits = pos - int_start;
    // A single 0 passes, so 0 and 0.5 are read; 007 is refused at its second character.
    if (int_digits > 1 && t_[int_start] == '0') return Err{fault("Leading zero is not allowed", int_start + 1)};
    std::size_t frac_digits = 0;
    if (pos < n_ && t_[pos] == '.') {
      real = true;
      const std::size_t frac_start = ++pos;
      while (pos < n_ && is_ascii_digit(t_[pos])) ++pos;
      frac_digits = pos - frac_start;
      if (int_digits == 0 || frac_digits == 0) json5 = true;
    }
    if (int_digits == 0 && frac_digits == 0) return Err{fault("Not a digigt", pos)};
    if (pos < n_ && (t_[pos] == 'e' || t_[pos] == 'E')) {
      real = true;
      ++pos;
      if (pos < n_ && (t_[pos] == '+' || t_[pos] == '-')) ++pos;
      const std::size_t exp_start = pos;
      while (pos < n_ && is_ascii_digit(t_[pos])) ++pos;
      if (pos == exp_start) return Err{fault("Invalid number", pos)};
    }
    append(t_.substr(int_start, pos - int_start));
    // 12 is Int, 1.5e3 is Float, .5 and 5. are Float5, and +7 is stored as 7 with type Int5.
    const JsonbElementType type = real ? (json5 ? JsonbElementType::Float5 : JsonbElementType::Float)
                                       : (json5 ? JsonbElementType::Int5 : JsonbElementType::Int);
    MERIDRA_CHECK(finish(start, type, pos));
    return pos;
  }

  JsonParseResult<std::size_t> string(std::size_t p) {
    const char q = t_[p];
    // Object keys come through here too: without an opening quote the text must be an identifier.
    // `value` calls this at quotes only, so identifiers are accepted only as keys.
    if (q != '"' && q != '\'') return identifier_key(p);
    // Fast path: content up to the closing quote that needs no escaping is stored as it is.
    std::size_t e = p + 1;
    // Nothing is written during this scan, so when it stops at something other than the closing
    // quote the slow path can start over from the opening one.
    while (e < n_) {
      const char c = t_[e];
      if (c == q || c == '\\' || static_cast<unsigned char>(c) < 0x20 || (q == '\'' && c == '"')) break;
      ++e;
    }
    if (e < n_ && t_[e] == q) {
      const std::size_t start = out_.size();
      push_type(JsonbElementType::Text);
      append(t_.substr(p + 1, e - p - 1));
      MERIDRA_CHECK(finish(start, JsonbElementType::Text, e));
      return e + 1;
    }
    const std::size_t start = out_.size();
    push_type(JsonbElementType::Text);
    bool json_escape = false;
    bool json5 = false;
    std::size_t pos = p + 1;
    for (;;) {
      if (pos >= n_) return Err{fault("Unexpected end of input", n_)};
      const char c = t_[pos];
      if (c == q) {
        ++pos;
        break;
      }
      if (c != '\\') {
        // A raw control character or, in single quotes, a double quote is stored as it is; the
        // type Text5 records it.
        if (static_cast<unsigned char>(c) < 0x20 || c == '"') json5 = true;
        out_.push_back(static_cast<std::uint8_t>(c));
        ++pos;
        continue;
      }
      if (pos + 1 >= n_) return Err{fault("Unexpected end of input", pos + 1)};
      const char e2 = t_[pos + 1];
      std::size_t len = 2;
      switch (e2) {
        case '"': case '/': case '\\': case 'b': case 'f': case 'n': case 'r': case 't':
          json_escape = true;
          break;
        case 'u':
          if (pos + 6 > n_) return Err{fault("Incomplete unicode escape sequence", pos + 2)};
          for (std::size_t k = 2; k < 6; ++k) {
            if (!is_hex(t_[pos + k])) return Err{fault("Invalid unicode escape sequence", pos + 2)};
          }
          json_escape = true;
          len = 6;
          break;
        case '\'': case '0': case 'v': case '\n':
          json5 = true;
          break;
        case 'x':
          if (pos + 4 > n_) return Err{fault("Incopmlete hex escape sequence", pos + 2)};
          if (!is_hex(t_[pos + 2]) || !is_hex(t_[pos + 3])) return Err{fault("Invalid hex escape sequence", pos + 2)};
          json5 = true;
          len = 4;
          break;
        default:
          return Err{fault("Invalid escape sequence", pos + 2)};
      }
      append(t_.substr(pos, len));
      pos += len;
    }
    // A JSON5 form outranks a JSON escape: "a\n" is TextJ, while 'a\x41\n' is Text5.
    const JsonbElementType type = json5 ? JsonbElementType::Text5
                                        : (json_escape ? JsonbElementType::TextJ : JsonbElementType::Text);
    MERIDRA_CHECK(finish(start, type, pos));
    return pos;
  }

  JsonParseResult<std::size_t> identifier_key(std::size_t p) {
    // Guarantees at least one byte. Digits may come first, so {1:2} has the key 1; a-b stops at
    // the hyphen, where the object then misses its colon.
    if (!is_identifier_byte(t_[p])) return Err{fault("Unexpected character", p)};
    std::size_t e = p;
    while (e < n_ && is_identifier_byte(t_[e])) ++e;
    const std::size_t start = out_.size();
    push_type(JsonbElementType::Text);
    append(t_.substr(p, e - p));
    MERIDRA_CHECK(finish(start, JsonbElementType::Text, e));
    return e;
  }

  JsonParseResult<std::size_t> array(std::size_t p, unsigned depth) {
    // From a start depth of 0, the 500th nested array sees 998 and hands 1000 to its elements: a
    // number is still read there, but another container is refused.
    if (depth >= kMaxDepth) return Err{fault("Too deep", p + 1)};
    const std::size_t start = out_.size();
    push_type(JsonbElementType::Array);
    std::size_t pos = p + 1;
    bool need_separator = false;
    for (;;) {
      pos = skip_json5_whitespace(t_, pos);
      if (pos >= n_) return Err{fault("Unexpected end of input", pos)};
      const char c = t_[pos];
      // Tested before the separator and again after a comma, so [] and [1,] both close.
      if (c == ']') break;
      if (need_separator) {
        // Elements must be separated: [1 2] is not an array of two numbers.
        if (c != ',') return Err{fault("Expected , or ]", pos)};
        pos = skip_json5_whitespace(t_, pos + 1);
        if (pos >= n_) return Err{fault("Unexpected end of input", pos)};
        if (t_[pos] == ',') return Err{fault("Two commas in a row", pos)};
        need_separator = false;
        continue;
      }
      MERIDRA_TRY(pos, value(pos, depth + 2));
      need_separator = true;
    }
    MERIDRA_CHECK(finish(start, JsonbElementType::Array, pos));
    return pos + 1;
  }

  JsonParseResult<std::size_t> object(std::size_t p, unsigned depth) {
    if (depth >= kMaxDepth) return Err{fault("Too deep", p + 1)};
    if (p + 1 >= n_) return Err{fault("Unexpected end of input", p + 1)};
    const std::size_t start = out_.size();
    push_type(JsonbElementType::Object);
    std::size_t pos = skip_json5_whitespace(t_, p + 1);
    if (pos >= n_) return Err{fault("Unexpected end of input", pos)};
    // The closing brace is tested here for {} and after a trailing comma. Members are appended key
    // then value in the order read, and a repeated key is kept: {a:1,a:2} stores two members.
    while (t_[pos] != '}') {
      MERIDRA_TRY(pos, string(pos));
      pos = skip_json5_whitespace(t_, pos);
      if (pos >= n_ || t_[pos] != ':') return Err{fault("Expected : after object key", pos)};
      MERIDRA_TRY(pos, value(pos + 1, depth + 2));
      pos = skip_json5_whitespace(t_, pos);
      if (pos >= n_) return Err{fault("Unexpected end of input", pos)};
      if (t_[pos] == '}') break;
      if (t_[pos] != ',') return Err{fault("Should be , or }}", pos)};
      pos = skip_json5_whitespace(t_, pos + 1);
      if (pos >= n_) return Err{fault("Unexpected end of input", pos)};
      if (t_[pos] == ',' || t_[pos] == '{') return Err{fault("Two commas in a row", pos)};
    }
    MERIDRA_CHECK(finish(start, JsonbElementType::Object, pos));
    return pos + 1;
  }

  JsonbValue& out_;
  std::string_view t_;
  std::size_t n_;
};

}  // namespace

std::size_t skip_json5_whitespace(std::string_view t, std::size_t pos) noexcept {
  const std::size_t n = t.size();
  // Loops because white space and comments may alternate. A lone slash stops it, and a start at or
  // past the end is returned unchanged.
  while (pos < n) {
    const char c = t[pos];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++pos;
    } else if (c == '/' && pos + 1 < n && t[pos + 1] == '/') {
      const std::size_t lf = t.find('\n', pos + 2);
      pos = lf == std::string_view::npos ? n : lf + 1;
    } else if (c == '/' && pos + 1 < n && t[pos + 1] == '*') {
      // Searching from pos + 2 keeps the opening star from also closing the comment, so slash,
      // star, slash is still open. An unclosed comment takes the rest of the text.
      const std::size_t close = t.find("*/", pos + 2);
      pos = close == std::string_view::npos ? n : close + 2;
    } else {
      break;
    }
  }
  return pos;
}

JsonParseResult<std::size_t> parse_json_text_to_jsonb(JsonbValue& out, std::string_view text, std::size_t pos,
                                                       unsigned depth) {
  // Elements are appended after whatever `out` already holds. `depth` counts against the limit, so
  // a start of 0 allows the full nesting.
  return Reader(out, text).value(pos, depth);
}

}  // namespace quorl::core
