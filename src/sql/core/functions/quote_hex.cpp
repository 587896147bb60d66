#include "sql/core/functions/quote_hex.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "sql/core/functions/text_case_trim.hpp"
#include "sql/core/functions/text_form.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void append_hex(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A real as an SQL literal that reads back as the same double: its shortest round-trip digits, with a
// point or an exponent so that the literal is a real and not an integer. An infinity has no digits of
// its own; 1e999 is past the largest double and reads as one.
std::string real_literal(double x) {
  if (std::isnan(x)) return "NULL";
  if (std::isinf(x)) return x > 0 ? "1e999" : "-1e999";
  std::string out = meridra::common::format_shortest_digits(x);
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

void append_text_literal(std::string& out, std::string_view t) {
  out.push_back('\'');
  for (char c : t) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
}

// A literal cannot hold a NUL character, so a text with one is written as its runs: each run of other
// characters a literal, each run of NULs char(0, ...), several runs joined by concat(), which stays one
// call however many runs there are (a chain of || would grow a tree too deep to read back).
EngineResult<std::string> text_sql(std::string_view t) {
  std::string pieces;
  std::size_t count = 0;
  for (std::size_t i = 0; i < t.size(); ++count) {
    if (count != 0) pieces.push_back(',');
    if (t[i] != '\0') {
      const std::size_t end = std::min(t.find('\0', i), t.size());
      append_text_literal(pieces, t.substr(i, end - i));
      i = end;
    } else {
      pieces += "char(0";
      for (++i; i < t.size() && t[i] == '\0'; ++i) pieces += ",0";
      pieces.push_back(')');
    }
    MERIDRA_CHECK(check_value_length(pieces.size() + 8));
  }
  if (count == 1) return pieces;
  return "concat(" + pieces + ")";
}

}  // namespace

EngineResult<Value> exec_quote(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return Value::text("NULL");
    case ValueKind::Integer: return Value::text(meridra::common::format_int(v.as_integer()));
    case ValueKind::Float: return Value::text(real_literal(v.as_float()));
    case ValueKind::Text: {
      const std::string_view t = v.text_bytes();
      if (t.find('\0') == std::string_view::npos) {
        MERIDRA_CHECK(check_value_length(2 * t.size() + 2));
        std::string out;
        out.reserve(t.size() + 2);
        append_text_literal(out, t);
        return Value::text(std::move(out));
      }
      MERIDRA_TRY(std::string sql, text_sql(t));
      return Value::text(std::move(sql));
    }
    case ValueKind::Blob: {
      const std::string_view b = blob_chars(v.as_blob());
      MERIDRA_CHECK(check_value_length(2 * b.size() + 3));
      std::string out = "X'";
      append_hex(out, b);
      out.push_back('\'');
      return Value::text(std::move(out));
    }
  }
  return v;
}

EngineResult<Value> exec_hex(const Value& v) {
  if (v.is_null()) return Value::null();
  auto hex_of = [](std::string_view bytes) -> EngineResult<Value> {
    MERIDRA_CHECK(check_value_length(2 * bytes.size()));
    std::string out;
    out.reserve(2 * bytes.size());
    append_hex(out, bytes);
    return Value::text(std::move(out));
  };
  if (v.is_blob()) return hex_of(blob_chars(v.as_blob()));
  return with_text_form(v, hex_of);
}

Value exec_unhex(const Value& x, const Value* ignore) {
  if (x.is_null()) return Value::null();
  if (ignore != nullptr && !ignore->is_text()) return Value::null();
  const std::string_view skip = ignore != nullptr ? ignore->text_bytes() : std::string_view();
  return with_text_form(x, [&](std::string_view t) {
    Blob out;
    out.reserve(t.size() / 2);
    for (std::size_t i = 0; i < t.size();) {
      const int hi = hex_value(t[i]);
      if (hi < 0) {
        // A character of the ignore set may stand before, between or after the pairs, never inside one.
        const std::size_t len = meridra::common::decode_utf8(t, i).length;
        if (!char_set_contains(skip, t.substr(i, len))) return Value::null();
        i += len;
        continue;
      }
      const int lo = i + 1 < t.size() ? hex_value(t[i + 1]) : -1;
      if (lo < 0) return Value::null();
      out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
      i += 2;
    }
    return Value::blob(std::move(out));
  });
}

}  // namespace quorl::core
