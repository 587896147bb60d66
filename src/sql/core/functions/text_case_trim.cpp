/*
 * Changes the case of texts and trims whole characters from the ends of values. The three trims
 * differ only in the end flags they hand to trim_value, which chooses the white-space test or
 * membership in a given set and leaves the cutting to trim_chars. That cut is a view into its
 * input, copied into a string before a Value is made of it.
 */
#include "sql/core/functions/text_case_trim.hpp"

#include <string>
#include <string_view>

#include "common/unicode.hpp"
#include "common/utf8.hpp"
#include "sql/core/functions/text_form.hpp"

namespace quorl::core {

namespace {

using meridra::common::decode_utf8;
using meridra::common::decode_utf8_before;
using meridra::common::DecodedChar;

// Whole characters for which `keep_trimming` holds are removed from the chosen ends.
template <class Pred>
std::string_view trim_chars(std::string_view t, bool left, bool right, Pred keep_trimming) {
  std::size_t start = 0;
  std::size_t end = t.size();
  if (left) {
    while (start < end) {
      DecodedChar d = decode_utf8(t, start);
      if (!keep_trimming(t.substr(start, d.length))) break;
      start += d.length;
    }
  }
  if (right) {
    while (end > start) {
      DecodedChar d = decode_utf8_before(t, end);
      // Decoding backwards sees the whole text, so a character that reaches back past start is
      // refused: taking it would put end below start and wrap the length given to substr.
      if (d.length > end - start || !keep_trimming(t.substr(end - d.length, d.length))) break;
      end -= d.length;
    }
  }
  return t.substr(start, end - start);
}

bool is_white_space_char(std::string_view ch) {
  DecodedChar d = decode_utf8(ch, 0);
  // A malformed sequence is not white space, so trimming stops at it.
  return d.valid && meridra::common::is_unicode_whitespace(d.code_point);
}

Value trim_value(const Value& v, const Value* chars, bool left, bool right) {
  if (chars == nullptr) {
    if (!v.is_text()) return v;
    return Value::text(std::string(trim_chars(v.text_bytes(), left, right, is_white_space_char)));
  }
  if (v.is_null()) return v;
  if (v.is_blob()) return v;
  const std::string set = chars->display_text();  // NULL: the empty set, which removes nothing
  // The result is a text even for a number: trimming 1221 of '1' at both ends gives '22'.
  return with_text_form(
      v, [&](std::string_view t) { return Value::text(std::string(trim_char_set(t, set, left, right))); });
}

}  // namespace

bool char_set_contains(std::string_view set, std::string_view ch) {
  for (std::size_t i = 0; i < set.size();) {
    // Stepping by whole characters keeps ch from matching bytes inside a longer one: in "éa" i
    // goes 0, 2, 3.
    DecodedChar d = decode_utf8(set, i);
    if (set.substr(i, d.length) == ch) return true;
    i += d.length;
  }
  return false;
}

std::string_view trim_char_set(std::string_view text, std::string_view set, bool left, bool right) {
  return trim_chars(text, left, right, [&](std::string_view ch) { return char_set_contains(set, ch); });
}

Value exec_upper(const Value& v) {
  if (!v.is_text()) return v;
  return Value::text(meridra::common::to_upper_full_utf8(v.text_bytes()));
}

Value exec_lower(const Value& v) {
  if (!v.is_text()) return v;
  return Value::text(meridra::common::to_lower_full_utf8(v.text_bytes()));
}

Value exec_ltrim(const Value& v, const Value* chars) { return trim_value(v, chars, true, false); }
Value exec_rtrim(const Value& v, const Value* chars) { return trim_value(v, chars, false, true); }
Value exec_trim(const Value& v, const Value* chars) { return trim_value(v, chars, true, true); }

}  // namespace quorl::core
