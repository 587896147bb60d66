// The SQL text form of a float: at most 15 significant digits, never more digits than the shortest
// round-trip text, an exponent form outside [1e-4, 1e15) whose negative exponents carry a leading zero
// ("1e-010"), and ".0" on values within 1e-14 of an integer.
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/numbers.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

namespace {

// Text without a point is left alone, so "100" keeps its zeros; "2.500" becomes "2.5", and "3.000"
// becomes "3", losing its point too.
void strip_fraction_zeros(std::string& s) {
  std::size_t dot = s.find('.');
  if (dot == std::string::npos) return;
  std::size_t end = s.find_last_not_of('0');
  if (end == dot) s.erase(dot);
  else s.erase(end + 1);
}

std::string exponent_form(double x) {
  // One digit before the point and 14 after it make up the 15 significant digits.
  std::string sci = meridra::common::format_scientific(x, 14);
  std::size_t epos = sci.find('e');
  std::string mantissa = sci.substr(0, epos);
  strip_fraction_zeros(mantissa);
  std::string_view exp_text = std::string_view(sci).substr(epos + 1);
  bool negative = !exp_text.empty() && exp_text.front() == '-';
  if (!exp_text.empty() && (exp_text.front() == '-' || exp_text.front() == '+')) exp_text.remove_prefix(1);
  // Reading the exponent as a number drops any padding before the sign text is put back: 1e-5 ends
  // as "1e-05" and 1e20 as "1e+20".
  int magnitude = 0;
  for (char c : exp_text) magnitude = magnitude * 10 + (c - '0');
  return mantissa + (negative ? "e-0" : "e+") + std::to_string(magnitude);
}

std::string decimal_form(double x) {
  // The absolute value keeps a minus sign out of the digit count below; the output is formatted
  // from x and so keeps its sign.
  std::string shortest = meridra::common::format_shortest(std::fabs(x));
  std::size_t dot = shortest.find('.');
  std::string int_digits = shortest.substr(0, dot);
  std::string frac_digits = dot == std::string::npos ? std::string() : shortest.substr(dot + 1);
  long decimals;
  if (int_digits == "0") {
    std::size_t lead = frac_digits.find_first_not_of('0');
    // Zeros right after the point are not significant, so each one allows one more decimal.
    // 0.30000000000000004 has none: its 17 decimals are cut to 15 and the zeros stripped, giving
    // "0.3".
    decimals = 15 + static_cast<long>(lead == std::string::npos ? frac_digits.size() : lead);
  } else {
    decimals = 15 - static_cast<long>(int_digits.size());
  }
  if (decimals > static_cast<long>(frac_digits.size())) decimals = static_cast<long>(frac_digits.size());
  if (decimals < 0) decimals = 0;
  std::string out = meridra::common::format_fixed(x, static_cast<int>(decimals));
  strip_fraction_zeros(out);
  return out;
}

}  // namespace

std::string format_sql_float(double x) {
  if (std::isnan(x)) return "";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  // Negative zero compares equal too and loses its sign.
  if (x == 0.0) return "0.0";
  double magnitude = std::fabs(x);
  // Tiny values must leave before the next test: 1e-15 lies within 1e-14 of zero and would be
  // printed as an integer.
  if (magnitude < 0.0001 || magnitude >= 1e15) return exponent_form(x);
  if (std::fabs(x - std::round(x)) < 1e-14) return meridra::common::format_fixed(x, 1);
  return decimal_form(x);
}

}  // namespace quorl::core
