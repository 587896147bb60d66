/*
 * Turns binary JSONB into JSON text by walking it recursively and appending to one output string.
 * write_jsonb_as_text reads a header, finds the payload's end, then writes a scalar through the
 * helper for its type or calls itself for the children, each returned position being the start of
 * the next child. An error passes straight up and leaves the text appended so far in the string,
 * so a caller must drop the output of a failed call. The validity check runs the same writer on a
 * scratch string to judge numbers and strings.
 */
#include "sql/core/json/jsonb/writer.hpp"

#include <algorithm>

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "sql/core/json/jsonb/strings.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

EngineError number_error() { return EngineError::parse("Failed to parse integer"); }
EngineError string_error() { return EngineError::parse("Failed to serialize string!"); }

// Returns `i` unchanged when no digit stands there; callers compare the two positions to detect a
// missing digit run.
std::size_t skip_digits(std::string_view s, std::size_t i) {
  while (i < s.size() && is_ascii_digit(s[i])) ++i;
  return i;
}

// JSON's integer form: an optional '-', then 0 or digits without a leading zero.
bool is_json_int(std::string_view s) {
  std::size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  const std::size_t end = skip_digits(s, i);
  if (end == i || end != s.size()) return false;
  // Reading s[i] is in range because the line above has proved at least one digit. "0" and "-0"
  // pass, "07" fails since its digit run is longer than one.
  return s[i] != '0' || end == i + 1;
}

// JSON's number form: an integer, an optional fraction with digits, an optional exponent with digits.
bool is_json_number(std::string_view s) {
  // `i` marks how much of the text has been accepted and moves over each part in turn. For
  // "-12.5e+3" it goes from 1 to 3 after the integer, to 5 after the fraction and to 8 after the
  // exponent, which is the size, so the text passes.
  std::size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  std::size_t end = skip_digits(s, i);
  if (end == i || (s[i] == '0' && end > i + 1)) return false;
  i = end;
  if (i < s.size() && s[i] == '.') {
    end = skip_digits(s, i + 1);
    if (end == i + 1) return false;
    i = end;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    end = skip_digits(s, i);
    if (end == i) return false;
    i = end;
  }
  // Leftover characters make the text invalid, so "1.2.3" stops at the second dot and fails here.
  return i == s.size();
}

// Decimal text is copied only if it is already a JSON integer; hexadecimal text is converted digit
// by digit. "-0x1A" writes the sign first, then accumulates 1 and 1 * 16 + 10 = 26, giving "-26".
// No length limit is applied here: the caller's later length checks cover these few bytes.
EngineStatus write_int5(std::string& out, std::string_view p) {
  std::string_view digits = p;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (p.size() > 2 && digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    if (digits.empty()) return Err{EngineError::parse("Failed to parse hex digit: ")};
    if (negative) out.push_back('-');
    std::uint64_t v = 0;
    bool overflow = false;
    for (char c : digits) {
      const int d = hex_digit_value(c);
      if (d < 0) return Err{EngineError::parse(std::string("Failed to parse hex digit: ") + c)};
      // Tested before the shift, because a value with any of its top four bits set would lose
      // them. Sixteen F digits still fit; one more digit sets the flag. The loop goes on after
      // that so that a bad digit further along is still reported.
      if (v >> 60) overflow = true;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    // Beyond 64 bits the value is written as a number that overflows every double.
    out += overflow ? "9.0e999" : std::to_string(v);
    return Unit{};
  }
  if (!is_json_int(p)) return Err{number_error()};
  out.append(p);
  return Unit{};
}

// Builds a repaired copy and then holds it to the JSON number grammar, so whatever the repair does
// not cover is refused. A leading '+' is dropped, and a dot gets a zero on whichever side lacks a
// digit: "+.5" becomes "0.5" and "5.e3" becomes "5.0e3".
EngineStatus write_float5(std::string& out, std::string_view p) {
  if (p.size() < 2) return Err{EngineError::parse("Integer is less then 2 chars: " + std::string(p))};
  if (p == "9e999" || p == "-9e999") {
    out.append(p);
    return Unit{};
  }
  std::string text;
  std::string_view rest = p;
  if (rest[0] == '-' || rest[0] == '+') {
    if (rest[0] == '-') text.push_back('-');
    rest.remove_prefix(1);
  }
  if (!rest.empty() && rest[0] == '.') text.push_back('0');
  for (std::size_t i = 0; i < rest.size(); ++i) {
    text.push_back(rest[i]);
    if (rest[i] == '.' && (i + 1 == rest.size() || !is_ascii_digit(rest[i + 1]))) text.push_back('0');
  }
  if (!is_json_number(text)) return Err{EngineError::parse("Unable to serialize float5: " + std::string(p))};
  out += text;
  return Unit{};
}

// A TextJ payload is copied as it is, so it must already be JSON string content.
bool is_json_string_content(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') continue;
    // A backslash as the last character escapes nothing. The increment also steps onto the escaped
    // character, so an escaped quote is not taken for a bare one by the test above.
    if (++i >= t.size()) return false;
    switch (t[i]) {
      case '"': case '/': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': break;
      case 'u':
        // `i` is at the 'u' and the four hex digits sit at i + 1 to i + 4, so i + 4 must be a
        // valid index.
        if (i + 4 >= t.size()) return false;
        for (std::size_t k = 1; k <= 4; ++k) {
          if (hex_digit_value(t[i + k]) < 0) return false;
        }
        i += 4;
        break;
      default: return false;
    }
  }
  return true;
}

// Appends text copied as it is, unless the output would pass the value length.
EngineStatus append_within_limit(std::string& out, std::string_view p, std::size_t limit) {
  MERIDRA_CHECK(check_value_length(out.size() + p.size(), limit));
  out.append(p);
  return Unit{};
}

// Writes one quoted string, choosing the treatment by text type: plain text is copied or escaped,
// TextJ is verified and copied, and the remaining type has its escapes translated. UTF-8 is
// checked first for all of them, since the copying paths would otherwise pass bad bytes through.
EngineStatus write_string(std::string& out, std::string_view p, JsonbElementType type, std::size_t limit) {
  if (!meridra::common::is_valid_utf8(p)) return Err{string_error()};
  out.push_back('"');
  switch (type) {
    case JsonbElementType::Text:
    case JsonbElementType::TextRaw:
      // Text is meant to need no escaping; JSONB from outside may still hold such characters, and
      // escaping them keeps the output JSON.
      if (type == JsonbElementType::Text && !needs_json_escape(p)) MERIDRA_CHECK(append_within_limit(out, p, limit));
      else MERIDRA_CHECK(append_json_escaped_within_limit(out, p, limit));
      break;
    case JsonbElementType::TextJ:
      if (!is_json_string_content(p)) return Err{malformed_json()};
      MERIDRA_CHECK(append_within_limit(out, p, limit));
      break;
    default:
      MERIDRA_CHECK(append_text5_as_json(out, p, limit));
  }
  out.push_back('"');
  return Unit{};
}

EngineStatus append_indent(std::string& out, std::string_view indent, unsigned times, std::size_t limit) {
  // The whole run is measured before any of it is appended, so a long indent at a deep level fails
  // without growing the string.
  MERIDRA_CHECK(check_value_length(out.size() + indent.size() * times, limit));
  for (unsigned i = 0; i < times; ++i) out.append(indent);
  return Unit{};
}

}  // namespace

// `depth` counts the containers around this element and sets both the indentation and the
// recursion limit: depth 1000 is still written, 1001 fails. Object keys are compared with nothing,
// so duplicates are written as they are stored.
EngineResult<std::uint64_t> write_jsonb_as_text(JsonbBytes bytes, std::string& out, std::uint64_t pos,
                                                unsigned depth, JsonIndent indent, std::size_t limit) {
  if (depth > kMaxJsonWriteDepth) {
    return Err{EngineError::parse("JSON nested more than " + std::to_string(kMaxJsonWriteDepth) + " levels deep")};
  }
  // Also catches bytes that earlier steps appended without a check of their own, such as brackets,
  // commas, literals and converted numbers.
  MERIDRA_CHECK(check_value_length(out.size(), limit));
  MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(bytes, pos));
  const std::uint64_t start = pos + h.header_len;
  MERIDRA_TRY(const std::uint64_t end, jsonb_checked_end(bytes.size(), start, h.payload_size));
  // Made only after the end has been checked against the buffer, so the view stays inside `bytes`.
  // It borrows them and copies nothing.
  const std::string_view payload(reinterpret_cast<const char*>(bytes.data()) + start, h.payload_size);
  switch (h.element_type) {
    case JsonbElementType::Null: out += "null"; break;
    case JsonbElementType::True: out += "true"; break;
    case JsonbElementType::False: out += "false"; break;
    case JsonbElementType::Int:
      if (!is_json_int(payload)) return Err{number_error()};
      MERIDRA_CHECK(append_within_limit(out, payload, limit));
      break;
    case JsonbElementType::Float:
      if (!is_json_number(payload)) return Err{number_error()};
      MERIDRA_CHECK(append_within_limit(out, payload, limit));
      break;
    case JsonbElementType::Int5: MERIDRA_CHECK(write_int5(out, payload)); break;
    case JsonbElementType::Float5: MERIDRA_CHECK(write_float5(out, payload)); break;
    case JsonbElementType::Text:
    case JsonbElementType::TextJ:
    case JsonbElementType::Text5:
    case JsonbElementType::TextRaw: MERIDRA_CHECK(write_string(out, payload, h.element_type, limit)); break;
    case JsonbElementType::Array:
    case JsonbElementType::Object: {
      const bool object = h.element_type == JsonbElementType::Object;
      out.push_back(object ? '{' : '[');
      if (indent) out.push_back('\n');
      std::uint64_t child = start;
      // A child is bounded by the whole buffer when it is read, not by this container, so its
      // returned position must be compared with `end` afterwards. A key has to stop before `end`
      // to leave room for its value; a value may stop exactly at it.
      while (child < end) {
        if (child != start) out += indent ? ",\n" : ",";
        if (indent) MERIDRA_CHECK(append_indent(out, *indent, depth + 1, limit));
        if (object) {
          MERIDRA_TRY(const JsonbHeader key, read_jsonb_header(bytes, child));
          if (!is_jsonb_text(key.element_type)) return Err{malformed_json()};
          MERIDRA_TRY(child, write_jsonb_as_text(bytes, out, child, depth + 1, indent, limit));
          // A key must be followed by its value inside the object.
          if (child >= end) return Err{malformed_json()};
          out += indent ? ": " : ":";
        }
        MERIDRA_TRY(child, write_jsonb_as_text(bytes, out, child, depth + 1, indent, limit));
        if (child > end) return Err{malformed_json()};
      }
      if (indent) {
        // An empty container already has the newline written after its opening bracket, so a
        // second one would leave a blank line.
        if (end != start) out.push_back('\n');
        MERIDRA_CHECK(append_indent(out, *indent, depth, limit));
      }
      out.push_back(object ? '}' : ']');
      break;
    }
  }
  return end;
}

// Writes the single element at position 0. Whether that element fills the whole blob is tested by
// check_jsonb_blob, not here.
EngineResult<std::string> jsonb_to_json_text(JsonbBytes bytes, std::size_t limit) {
  std::string out;
  // Only a starting capacity, capped so that a large blob does not reserve more than the limit
  // allows; the string can still grow.
  out.reserve(std::min(bytes.size() * 2, limit));
  MERIDRA_CHECK(write_jsonb_as_text(bytes, out, 0, 0, std::nullopt, limit));
  // The walk checks the length when it enters an element, so what is appended after the last
  // entry, such as closing brackets, is measured here.
  MERIDRA_CHECK(check_value_length(out.size(), limit));
  return out;
}

EngineResult<std::string> jsonb_to_json_pretty(JsonbBytes bytes, std::string_view indent, std::size_t limit) {
  std::string out;
  out.reserve(std::min(bytes.size() * 2, limit));
  MERIDRA_CHECK(write_jsonb_as_text(bytes, out, 0, 0, indent, limit));
  MERIDRA_CHECK(check_value_length(out.size(), limit));
  return out;
}

}  // namespace quorl::core
