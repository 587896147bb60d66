#include "sql/core/vdbe/conversions.hpp"

#include <cmath>
#include <string>

#include "common/numbers.hpp"
#include "common/saturating_cast.hpp"
#include "common/utf8.hpp"

namespace quorl::core::vdbe {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 2^64 - 1 has 20 digits; an integer of up to 20 significant digits below this bound fits an unsigned
// 64-bit mantissa.
constexpr std::string_view kMantissaLimit = "18446744073709551615";

}  // namespace

std::optional<WholeNumber> read_whole_number(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b])) ++b;
  while (e > b && is_blank(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return std::nullopt;

  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') ++i;
  const std::size_t digits_start = i;
  std::size_t int_digits = 0, frac_digits = 0;
  bool nonzero = false;
  while (i < t.size() && is_digit(t[i])) nonzero |= t[i++] != '0', ++int_digits;
  bool has_point = false;
  if (i < t.size() && t[i] == '.') {
    has_point = true;
    ++i;
    while (i < t.size() && is_digit(t[i])) nonzero |= t[i++] != '0', ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  bool has_exponent = false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    has_exponent = true;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t exp_start = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    if (i == exp_start) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;

  WholeNumber out;
  out.integer_looking = !has_point && !has_exponent;
  if (out.integer_looking) {
    if (auto v = meridra::common::parse_int64(t)) {
      out.value = Value::integer(*v);
      return out;
    }
    std::string_view digits = t.substr(digits_start);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    out.fits_mantissa = digits.size() < kMantissaLimit.size() ||
                        (digits.size() == kMantissaLimit.size() && digits <= kMantissaLimit);
  }
  if (!nonzero) {
    out.value = Value::real(0.0);
    return out;
  }
  const std::string_view unsigned_text = t[0] == '+' ? t.substr(1) : t;
  out.value = Value::real(meridra::common::parse_double(unsigned_text).value_or(0.0));
  return out;
}

bool real_to_integer_if_exact(Value& slot, double x) {
  const std::int64_t t = meridra::common::saturating_cast<std::int64_t>(x);
  constexpr std::int64_t kLimit = std::int64_t{1} << 51;
  if (static_cast<double>(t) == x && t > -kLimit && t < kLimit) {
    slot = Value::integer(t);
    return true;
  }
  slot = Value::real(x);
  return false;
}

namespace {

bool starts_with_hex_prefix(std::string_view t) { return t.size() >= 2 && t[0] == '0' && (t[1] == 'x'); }

}  // namespace

bool apply_affinity(Value& value, Affinity affinity) {
  switch (affinity) {
    case Affinity::Blob: return true;
    case Affinity::Text:
      if (value.is_integer() || value.is_float()) value = Value::text(value.display_text());
      return true;
    case Affinity::Integer:
    case Affinity::Numeric:
      if (value.is_null() || value.is_integer() || value.is_blob()) return true;
      if (value.is_float()) return real_to_integer_if_exact(value, value.as_float());
      break;
    case Affinity::Real:
      if (value.is_integer()) {
        value = Value::real(static_cast<double>(value.as_integer()));
        return true;
      }
      if (!value.is_text()) return true;
      break;
  }
  // A text under a numeric affinity.
  if (starts_with_hex_prefix(value.text_bytes())) return false;
  std::optional<WholeNumber> n = read_whole_number(value.text_bytes());
  if (!n) return false;
  // A REAL column holds the real the text denotes, '2' as 2.0: whatever sees the value before it is
  // stored (RETURNING, a trigger's NEW, CHECK, an index key) sees what a read of the column gives.
  if (affinity == Affinity::Real && n->value.is_integer()) {
    n->value = Value::real(static_cast<double>(n->value.as_integer()));
  }
  // INTEGER and NUMERIC store a text that reads as a whole number as that integer ('1.0', '1e1' and '5.'
  // as 1, 10 and 5), as they store the real 3.0 as 3. Files written before hold some such texts as reals
  // in INTEGER columns; they compare equal to the integers, so both read alike.
  if (n->value.is_integer() || affinity == Affinity::Real) {
    value = std::move(n->value);
    return true;
  }
  return real_to_integer_if_exact(value, n->value.as_float());
}

bool apply_affinity(Register& reg, Affinity affinity) {
  Value* v = reg.value_if();
  return v == nullptr || apply_affinity(*v, affinity);
}

bool apply_numeric_affinity(Value& value) {
  if (!value.is_text()) return false;
  std::optional<WholeNumber> n = read_whole_number(value.text_bytes());
  if (!n || (n->integer_looking && !n->fits_mantissa)) return false;
  value = std::move(n->value);
  return true;
}

bool apply_numeric_affinity(Register& reg) {
  Value* v = reg.value_if();
  return v != nullptr && apply_numeric_affinity(*v);
}

bool numeric_to_text(Value& value) {
  if (value.is_integer()) {
    value = Value::text(std::to_string(value.as_integer()));
    return true;
  }
  // The text a TEXT column stores for the number (apply_affinity): a comparison against the column must
  // meet the stored form, or WHERE c = 3.0 misses the '3.0' that inserting 3.0 wrote (while a seek
  // through an index on c, keyed by the stored form, finds it).
  if (value.is_float()) {
    value = Value::text(value.display_text());
    return true;
  }
  return false;
}

bool numeric_to_text(Register& reg) { return numeric_to_text(reg.get_value_mut()); }

namespace {
std::int64_t text_to_i64(std::string_view t) {
  if (t.empty()) return 0;
  std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size()) return 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (!is_digit(t[k])) return 0;
  }
  return meridra::common::parse_int64(t).value_or(0);
}
}  // namespace

std::int64_t value_to_i64(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null: return 0;
    case ValueKind::Integer: return value.as_integer();
    case ValueKind::Float: return meridra::common::saturating_cast<std::int64_t>(value.as_float());
    case ValueKind::Text: return text_to_i64(value.text_bytes());
    case ValueKind::Blob: {
      const Blob& b = value.as_blob();
      std::string_view t(reinterpret_cast<const char*>(b.data()), b.size());
      return meridra::common::is_valid_utf8(t) ? text_to_i64(t) : 0;
    }
  }
  return 0;
}

}  // namespace quorl::core::vdbe
