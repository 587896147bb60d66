/*
 * Escapes raw text for JSON and decodes escaped payloads back into characters. Text5 conversion
 * shares the escaper with raw text, handing it one character at a time, and produces only JSON
 * escapes. Decoding a Text5 payload therefore takes two passes, first to JSON escapes and then to
 * characters, while TextJ needs only the second. The appending functions add to what the caller
 * already has in the output, so their length limit counts that earlier text too, and on an error
 * the output keeps what was appended so far.
 */
#include "sql/core/json/jsonb/strings.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// How much input is escaped between two checks of the output's length: one piece grows the output by
// at most six times this.
constexpr std::size_t kEscapePiece = 1 << 16;

void append_u00(std::string& out, unsigned char c) {
  out += "\\u00";
  out.push_back(kHexDigits[c >> 4]);
  out.push_back(kHexDigits[c & 0x0F]);
}

// The value of `count` hexadecimal digits at `pos`, or -1 when they are not all there.
long read_hex(std::string_view t, std::size_t pos, std::size_t count) {
  // Callers pass the position after the escape letter, which may already be the end of the text;
  // the range check turns that into -1 before any byte is read.
  if (pos + count > t.size()) return -1;
  long v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int d = hex_digit_value(t[pos + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

bool needs_json_escape(std::string_view raw) noexcept {
  for (char c : raw) {
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there and count as control characters.
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

void append_json_escaped(std::string& out, std::string_view raw) {
  for (char c : raw) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) append_u00(out, static_cast<unsigned char>(c));
        else out.push_back(c);
    }
  }
}

EngineStatus append_json_escaped_within_limit(std::string& out, std::string_view raw, std::size_t limit) {
  for (std::size_t at = 0; at < raw.size(); at += kEscapePiece) {
    // Each input byte yields at least one output byte, so a piece that cannot fit is refused
    // before it is escaped. With limit 100 and 90 bytes in the output, 20 more are refused here; 8
    // double quotes pass (98) but grow the output to 106, which the check after the loop catches.
    MERIDRA_CHECK(check_value_length(out.size() + std::min(kEscapePiece, raw.size() - at), limit));
    append_json_escaped(out, raw.substr(at, kEscapePiece));
  }
  return check_value_length(out.size(), limit);
}

EngineStatus append_text5_as_json(std::string& out, std::string_view t, std::size_t limit) {
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kEscapePiece == 0) MERIDRA_CHECK(check_value_length(out.size(), limit));
    const char c = t[i];
    if (c != '\\') {
      // Raw characters that JSON forbids, such as a double quote or a tab, gain their escape here;
      // a single quote passes unchanged.
      append_json_escaped(out, std::string_view(&t[i], 1));
      continue;
    }
    if (i + 1 >= n) return Err{malformed_json()};
    const char e = t[++i];
    switch (e) {
      case '\'': out.push_back('\''); break;
      case '0': out += "\\u0000"; break;
      case 'v': out += "\\u000b"; break;
      case 'x':
        if (read_hex(t, i + 1, 2) < 0) return Err{malformed_json()};
        out += "\\u00";
        out.append(t.substr(i + 1, 2));
        i += 2;
        break;
      case '\n': break;
      case '\r':
        // A carriage return and line feed pair is one line ending, so both are dropped; otherwise
        // the line feed would be escaped into the string.
        if (i + 1 < n && t[i + 1] == '\n') ++i;
        break;
      // These escapes mean the same in JSON, so they are copied with their backslash.
      case '"': case '/': case '\\': case 'b': case 'f': case 'n': case 'r': case 't':
        out.push_back('\\');
        out.push_back(e);
        break;
      case 'u':
        if (read_hex(t, i + 1, 4) < 0) return Err{malformed_json()};
        // Copies all six characters, starting from the backslash just before the current position.
        // Surrogates are not paired here; unescape_json_text does that.
        out.append(t.substr(i - 1, 6));
        i += 4;
        break;
      default:
        // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) after a backslash continue the line.
        if (static_cast<unsigned char>(e) == 0xE2 && i + 2 < n && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(t[i + 2]) == 0xA8 || static_cast<unsigned char>(t[i + 2]) == 0xA9)) {
          i += 2;
          break;
        }
        return Err{malformed_json()};
    }
  }
  return check_value_length(out.size(), limit);
}

std::string unescape_json_text(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[i];
    // A final backslash has no escape letter after it and is copied like an ordinary character.
    if (c != '\\' || i + 1 >= n) {
      out.push_back(c);
      continue;
    }
    const char e = t[++i];
    switch (e) {
      case '"': case '/': case '\\': out.push_back(e); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        const long v = read_hex(t, i + 1, 4);
        if (v < 0) {
          i = std::min(n, i + 4);
          break;
        }
        i += 4;
        char32_t cp = static_cast<char32_t>(v);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // The position is now on the last digit of the first escape, so a second one has its
          // backslash at +1, its u at +2 and its digits from +3.
          const long low = (i + 2 < n && t[i + 1] == '\\' && t[i + 2] == 'u') ? read_hex(t, i + 3, 4) : -1;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
            i += 6;
          } else {
            cp = 0xFFFD;
          }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          cp = 0xFFFD;
        }
        meridra::common::append_utf8(out, cp);
        break;
      }
      case 'x': {
        const long v = read_hex(t, i + 1, 2);
        if (v >= 0) meridra::common::append_utf8(out, static_cast<char32_t>(v));
        i = std::min(n - 1, i + 2);
        break;
      }
      default:
        out.push_back('\\');
        out.push_back(e);
    }
  }
  return out;
}

EngineResult<std::string> decode_jsonb_text(std::string_view payload, JsonbElementType type) {
  switch (type) {
    case JsonbElementType::TextJ:
      return unescape_json_text(payload);
    case JsonbElementType::Text5: {
      std::string json;
      json.reserve(payload.size());
      // Converted first because unescape_json_text does not know \', \v, \0 or line continuations
      // and would keep their backslash. A malformed escape or a result over the default limit
      // fails here.
      MERIDRA_CHECK(append_text5_as_json(json, payload));
      return unescape_json_text(json);
    }
    default:
      return std::string(payload);
  }
}

}  // namespace quorl::core
