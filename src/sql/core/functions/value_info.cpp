#include "sql/core/functions/value_info.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "sql/core/functions/text_form.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

// The soundex digit of a lower-case letter, or 0 for letters without one (vowels, h, w, y).
char soundex_digit(char c) {
  switch (c) {
    case 'b': case 'f': case 'p': case 'v': return '1';
    case 'c': case 'g': case 'j': case 'k': case 'q': case 's': case 'x': case 'z': return '2';
    case 'd': case 't': return '3';
    case 'l': return '4';
    case 'm': case 'n': return '5';
    case 'r': return '6';
    default: return 0;
  }
}

bool is_soundex_vowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

}  // namespace

Value exec_length(const Value& v) {
  if (v.is_null()) return Value::null();
  if (v.is_blob()) return Value::integer(static_cast<std::int64_t>(v.as_blob().size()));
  // A text ends at its first NUL for length, as it does for C strings: 'a' || char(0) || 'b' has length 1.
  return with_text_form(v, [](std::string_view t) {
    return Value::integer(static_cast<std::int64_t>(meridra::common::utf8_length_to_nul(t)));
  });
}

Value exec_octet_length(const Value& v) {
  if (v.is_null()) return Value::null();
  if (v.is_blob()) return Value::integer(static_cast<std::int64_t>(v.as_blob().size()));
  return with_text_form(v, [](std::string_view t) { return Value::integer(static_cast<std::int64_t>(t.size())); });
}

Value exec_unicode(const Value& v) {
  if (v.is_null()) return Value::null();
  return with_text_form(v, [](std::string_view t) {
    if (t.empty()) return Value::null();
    return Value::integer(meridra::common::decode_utf8(t, 0).code_point);
  });
}

Value exec_typeof(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return Value::text("null");
    case ValueKind::Integer: return Value::text("integer");
    case ValueKind::Float: return Value::text("real");
    case ValueKind::Text: return Value::text("text");
    case ValueKind::Blob: return Value::text("blob");
  }
  return Value::text("null");
}

Value exec_soundex(const Value& v) {
  if (!v.is_text()) return Value::text("?000");
  const std::string_view t = v.text_bytes();
  if (t.empty()) return Value::text("0000");
  std::string s;
  for (char c : t) {
    const char lower = ascii_lower(c);
    if (!(lower >= 'a' && lower <= 'z')) return Value::text("?000");
    s.push_back(lower);
  }
  const char first = s[0];
  // h and w vanish after the first letter; letters take their digits, the first one included.
  std::string coded(1, soundex_digit(first) ? soundex_digit(first) : first);
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == 'h' || s[i] == 'w') continue;
    coded.push_back(soundex_digit(s[i]) ? soundex_digit(s[i]) : s[i]);
  }
  // Adjacent equal characters collapse; vowels after the first position then vanish.
  std::string code(1, coded[0]);
  char prev = coded[0];
  for (std::size_t i = 1; i < coded.size(); ++i) {
    const char c = coded[i];
    if (c == prev) continue;
    prev = c;
    if (!is_soundex_vowel(c)) code.push_back(c);
  }
  if (code[0] >= '0' && code[0] <= '9') code[0] = first;
  code.resize(4, '0');
  for (char& c : code) c = ascii_upper(c);
  return Value::text(std::move(code));
}

Value exec_nullif(const Value& x, const Value& y, Collation collation) {
  const bool equal =
      x.is_text() && y.is_text() ? compare_text(collation, x.text_bytes(), y.text_bytes()) == 0 : x.eq(y);
  return equal ? Value::null() : x;
}

}  // namespace quorl::core
