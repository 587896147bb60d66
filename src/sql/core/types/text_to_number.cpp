#include "sql/core/types/text_to_number.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

// A double-double: the unevaluated sum hi + lo carries about 106 bits, enough to scale a 64-bit
// significand by a power of ten with one final rounding that is almost always the correct one.
struct DoubleDouble {
  double hi;
  double lo;
};

double clear_low_26_bits(double x) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & ~((std::uint64_t{1} << 26) - 1));
}

// (r, rr) * (c, cc) by Dekker's splitting, every step one rounded operation in this order.
DoubleDouble multiply(DoubleDouble x, double c, double cc) {
  const double ch = clear_low_26_bits(c);
  const double cl = c - ch;
  const double hx = clear_low_26_bits(x.hi);
  const double tx = x.hi - hx;
  const double m1 = tx * ch;
  const double m2 = hx * cl;
  const double m = m1 + m2;
  const double hh = hx * ch;
  const double p = hh + m;
  const double e = (hh - p) + m;
  const double t1 = tx * cl + e;
  const double t2 = x.hi * cc + x.lo * c;
  const double t = t1 + t2;
  const double r = p + t;
  return {r, (p - r) + t};
}

double scale_significand(std::uint64_t s, int d) {
  DoubleDouble x;
  x.hi = static_cast<double>(s);
  if (x.hi >= 18446744073709551616.0) {
    x.lo = 0.0;
  } else {
    const auto rounded = static_cast<std::uint64_t>(x.hi);
    x.lo = s >= rounded ? static_cast<double>(s - rounded) : -static_cast<double>(rounded - s);
  }
  while (d >= 100) { x = multiply(x, 1e100, -1.5902891109759918e83); d -= 100; }
  while (d >= 10) { x = multiply(x, 1e10, 0.0); d -= 10; }
  while (d >= 1) { x = multiply(x, 10.0, 0.0); d -= 1; }
  while (d <= -100) { x = multiply(x, 1e-100, -1.9991899802602883e-117); d += 100; }
  while (d <= -10) { x = multiply(x, 1e-10, -3.643219731549774e-27); d += 10; }
  while (d <= -1) { x = multiply(x, 0.1, -5.551115123125783e-18); d += 1; }
  return x.hi + x.lo;
}

bool is_exponent_letter(char c) { return c == 'e' || c == 'E'; }

// Largest significand a further decimal digit may be appended to.
constexpr std::uint64_t kFractionLimit = 1844674407370955160ULL;

}  // namespace

TextNumber parse_text_as_numeric(std::string_view text) noexcept {
  const std::string_view t = trim_ascii_whitespace(text);
  const std::size_t n = t.size();
  std::size_t i = 0;
  double sign = 1.0;
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') sign = -1.0;
    ++i;
  }
  if (i < n && is_exponent_letter(t[i])) return {TextNumberKind::None, 0.0};

  std::uint64_t s = 0;
  long long d = 0;
  bool real = false;
  bool int_digits = false;
  bool overflowed = false;
  for (; i < n && is_ascii_digit(t[i]); ++i) {
    int_digits = true;
    const auto digit = static_cast<std::uint64_t>(t[i] - '0');
    if (!overflowed && s <= (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      s = s * 10 + digit;
    } else {
      overflowed = true;
      ++d;
    }
  }
  if (i < n && t[i] == '.') {
    ++i;
    if (int_digits || (i < n && is_ascii_digit(t[i]))) real = true;
    for (; i < n && is_ascii_digit(t[i]); ++i) {
      if (s < kFractionLimit) {
        s = s * 10 + static_cast<std::uint64_t>(t[i] - '0');
        --d;
      }
    }
  }
  if (i < n && is_exponent_letter(t[i])) {
    std::size_t j = i + 1;
    long long esign = 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) {
      if (t[j] == '-') esign = -1;
      ++j;
    }
    long long exponent = 0;
    if (j < n && is_ascii_digit(t[j])) real = true;
    for (; j < n && is_ascii_digit(t[j]); ++j) exponent = exponent >= 1000 ? 1000 : exponent * 10 + (t[j] - '0');
    d += esign * exponent;
  }

  if (d > 0 && s <= 1844674407370954955ULL) {
    std::uint64_t old;
    do {
      old = s;
      s *= 10;
      --d;
    } while (d > 0 && old < 184467440737095496ULL);
  } else if (d < 0) {
    while (d < 0 && s % 10 == 0) {
      s /= 10;
      ++d;
    }
  }
  // Very long digit runs can push d past int: beyond ±10^6 the result is infinity or zero anyway.
  if (d > 1000000) d = 1000000;
  if (d < -1000000) d = -1000000;
  double v = scale_significand(s, static_cast<int>(d)) * sign;
  if (std::isnan(v)) v = sign * std::numeric_limits<double>::infinity();
  return {real ? TextNumberKind::Real : TextNumberKind::Integer, v};
}

namespace {

struct LeadingInteger {
  std::int64_t value;  // saturated when it overflows
  bool overflow;
};

LeadingInteger leading_integer(std::string_view text) noexcept {
  const std::string_view t = trim_ascii_whitespace(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  // Accumulate the magnitude negatively: the smallest integer has no positive counterpart.
  std::int64_t v = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (; i < t.size() && is_ascii_digit(t[i]); ++i) {
    const int digit = t[i] - '0';
    if (v < (kMin + digit) / 10) return {negative ? kMin : kMax, true};
    v = v * 10 - digit;
  }
  if (negative) return {v, false};
  return v == kMin ? LeadingInteger{kMax, true} : LeadingInteger{-v, false};
}

}  // namespace

std::int64_t cast_text_to_integer(std::string_view text) noexcept { return leading_integer(text).value; }

std::optional<std::int64_t> exact_text_integer(std::string_view text) noexcept {
  const LeadingInteger n = leading_integer(text);
  if (n.overflow) return std::nullopt;
  return n.value;
}

NumericPrefix parse_numeric_prefix(std::string_view text) noexcept {
  const std::string_view t = meridra::common::trim_unicode_whitespace(text);
  constexpr NumericPrefix none{NumericPrefixKind::None, {}};
  // The sign belongs to the number ('+5' is 5 wherever text is read as a number); what follows it is
  // read as a text without the sign: not from an exponent letter, nor from a point before one.
  const std::size_t start = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  const std::string_view body = t.substr(start);
  if (body.empty() || is_exponent_letter(body[0])) return none;
  if (body[0] == '.' && body.size() > 1 && is_exponent_letter(body[1])) return none;

  std::size_t i = start;
  bool seen_dot = false;
  bool seen_exp = false;
  std::size_t exp_pos = 0;   // index of the exponent letter
  std::size_t exp_end = 0;   // index after the letter and its sign
  while (i < t.size()) {
    const char c = t[i];
    if (is_ascii_digit(c)) {
      ++i;
    } else if (c == '.' && !seen_dot && !seen_exp) {
      seen_dot = true;
      ++i;
    } else if (is_exponent_letter(c) && !seen_exp) {
      seen_exp = true;
      exp_pos = i++;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      exp_end = i;
    } else {
      break;
    }
  }
  if (i == start) return none;
  if (seen_exp && i == exp_end) return {NumericPrefixKind::Real, t.substr(0, exp_pos)};
  const bool real = seen_dot || seen_exp;
  return {real ? NumericPrefixKind::Real : NumericPrefixKind::Integer, t.substr(0, i)};
}

std::optional<Value> checked_cast_text_to_numeric(std::string_view text) {
  const NumericPrefix p = parse_numeric_prefix(text);
  if (p.kind == NumericPrefixKind::None) return std::nullopt;
  if (p.kind == NumericPrefixKind::Real) {
    return Value::real(meridra::common::parse_double(p.prefix).value_or(0.0));
  }
  if (auto i = meridra::common::parse_int64(p.prefix)) return Value::integer(*i);
  // Too large for 64 bits: the real nearest to the digits, the value the same text takes in a NUMERIC
  // column, so that the column compares equal to the cast. (Cutting it to 15 significant digits through
  // x * 10^k rounded twice, and moved 88013453844128641451 to ...287e+19 where it reads ...286e+19.)
  return Value::real(meridra::common::parse_double(p.prefix).value_or(0.0));
}

Value text_to_integer_value(std::string_view text) {
  // The sign and leading digits; a number beyond 64 bits is the nearest bound, as a real beyond them is.
  return Value::integer(leading_integer(meridra::common::trim_unicode_whitespace(text)).value);
}

}  // namespace quorl::core
