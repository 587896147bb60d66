#include "common/numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/ascii_case.hpp"
#include "common/short_decimal.hpp"

namespace meridra::common {

namespace {

// Decimal exponent of the first significant digit of a valid, nonzero decimal text (1.5 -> 1, 0.02 -> -1).
long decimal_magnitude(std::string_view text) {
  std::size_t epos = text.find_first_of("eE");
  std::string_view mant = text.substr(0, epos);
  long exp10 = 0;
  if (epos != std::string_view::npos) {
    std::string_view e = text.substr(epos + 1);
    bool neg = false;
    if (!e.empty() && (e.front() == '+' || e.front() == '-')) { neg = e.front() == '-'; e.remove_prefix(1); }
    for (char c : e) exp10 = exp10 < 100000000 ? exp10 * 10 + (c - '0') : exp10;
    if (neg) exp10 = -exp10;
  }
  std::size_t dot = mant.find('.');
  std::string_view ip = mant.substr(0, dot);
  std::size_t first = ip.find_first_not_of('0');
  if (first != std::string_view::npos) return static_cast<long>(ip.size() - first) + exp10;
  std::string_view fp = dot == std::string_view::npos ? std::string_view() : mant.substr(dot + 1);
  std::size_t lead = fp.find_first_not_of('0');
  return -static_cast<long>(lead == std::string_view::npos ? fp.size() : lead) + exp10;
}

// Up to this many digits a whole number is below 2^53: the sum of its digits is exact, and is the double
// the decimal reads as.
constexpr std::size_t kExactWholeDigits = 15;

// A text of digits only, short enough to be read exactly by summing them (most numbers of CRS texts are
// such: zones, false origins, zero), without the general reading.
std::optional<double> short_whole_number(std::string_view text) noexcept {
  if (text.size() > kExactWholeDigits) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return static_cast<double>(n);
}

std::optional<double> parse_decimal(std::string_view text, bool overflow_is_infinity) noexcept {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  if (const std::optional<double> whole = short_whole_number(text)) return negative ? -*whole : *whole;
  if (equals_ignore_ascii_case(text, "inf") || equals_ignore_ascii_case(text, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_ignore_ascii_case(text, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
  }
  // from_chars rejects a second sign itself, and accepts only the decimal forms with chars_format::general.
  if (text.front() == '+' || text.front() == '-') return std::nullopt;
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (ptr != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Overflow gives infinity and underflow signed zero, as strtod does: which one follows from the
    // decimal magnitude, the position of the first significant digit plus the exponent.
    const bool overflow = decimal_magnitude(text) > 0;
    if (overflow && !overflow_is_infinity) return std::nullopt;
    v = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

}  // namespace

std::optional<double> parse_double(std::string_view text) noexcept { return parse_decimal(text, true); }

std::optional<double> parse_double_in_range(std::string_view text) noexcept { return parse_decimal(text, false); }

std::optional<std::size_t> plain_decimal_whole_digits(std::string_view text) noexcept {
  std::size_t k = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t start = k;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
  const std::size_t whole = k - start;
  bool fraction_digit = false;
  if (k < text.size() && text[k] == '.') {
    for (++k; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) fraction_digit = true;
  }
  if (k != text.size() || (whole == 0 && !fraction_digit)) return std::nullopt;
  return whole;
}

std::optional<std::int64_t> parse_int64(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string format_shortest(double v) {
  std::string out;
  append_shortest(out, v);
  return out;
}

void append_shortest(std::string& out, double v) {
  // Most numbers of CRS texts are whole or have a few decimals: written without the general search.
  if (append_short_decimal(out, v)) return;
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "inf" : "-inf";
    return;
  }
  char buf[400];  // up to the 309 integer digits of the largest double
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  (void)ec;
  out.append(buf, ptr);
}

std::string format_shortest_digits(double v) {
  if (!std::isfinite(v)) return format_shortest(v);
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  (void)ec;
  const std::string sci(buf, ptr);  // [-]d[.ddd]e(+|-)dd, the fewest digits that read back as v
  if (v != 0 && (std::fabs(v) < 1e-6 || std::fabs(v) >= 1e21)) return sci;
  const std::size_t e = sci.find('e');
  const bool negative = sci[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  // The position of the point after the first digit, counted in digits: the exponent plus one.
  int exponent = 0;
  std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), exponent);
  const int point = (sci[e + 1] == '-' ? -exponent : exponent) + 1;
  std::string out = negative ? "-" : "";
  const int n = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= n) {
    out += digits + std::string(static_cast<std::size_t>(point - n), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string format_shortest_point(double v) {
  std::string s = format_shortest(v);
  if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

namespace {

// to_chars with a precision; the buffer holds the 309 integer digits of the largest double.
std::string format_with_precision(double v, std::chars_format form, int digits) {
  if (!std::isfinite(v)) return format_shortest(v);
  if (digits < 0) digits = 0;
  std::string buf(static_cast<std::size_t>(330 + digits), '\0');
  auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, form, digits);
  (void)ec;
  buf.resize(static_cast<std::size_t>(ptr - buf.data()));
  return buf;
}

}  // namespace

std::string format_fixed(double v, int decimals) {
  return format_with_precision(v, std::chars_format::fixed, decimals);
}

std::string format_scientific(double v, int fraction_digits) {
  return format_with_precision(v, std::chars_format::scientific, fraction_digits);
}

std::string format_int(std::int64_t v) {
  char buf[24];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  return std::string(buf, ptr);
}

}  // namespace meridra::common
