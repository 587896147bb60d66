#include "engine/core/dms.hpp"

#include <cmath>
#include <string>

#include "common/numbers.hpp"
#include "common/utf8.hpp"
#include "engine/core/angles.hpp"

namespace meridra::engine {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view t, std::size_t i) {
  while (i < t.size() && is_digit(t[i])) ++i;
  return i;
}

// Angle units in rising order, with their size in radians.
constexpr double kUnitFactor[3] = {kDegToRad, kArcMinToRad, kArcSecToRad};

bool is_angle_byte(unsigned char c) { return (c >= 0x21 && c <= 0x7E) || c == 0xC2 || c == 0xB0; }

}  // namespace

std::optional<LeadingNumber> parse_leading_number(std::string_view text) noexcept {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t int_start = i;
  i = skip_digits(text, i);
  bool int_digits = i > int_start;
  bool frac_digits = false;
  if (i < text.size() && text[i] == '.') {
    std::size_t frac_start = i + 1;
    std::size_t j = skip_digits(text, frac_start);
    frac_digits = j > frac_start;
    if (int_digits || frac_digits) i = j;
  }
  if (!int_digits && !frac_digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t k = skip_digits(text, j);
    if (k > j) i = k;
  }
  std::optional<double> v = common::parse_double(text.substr(0, i));
  if (!v) return std::nullopt;
  return LeadingNumber{*v, i};
}

namespace {

// The unsigned number of a token that is a plain decimal (common::plain_decimal_whole_digits); none for any
// other token.
std::optional<double> plain_decimal(std::string_view token) {
  if (!common::plain_decimal_whole_digits(token).has_value()) return std::nullopt;
  return common::parse_double(token[0] == '+' || token[0] == '-' ? token.substr(1) : token);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The angle at the start of `text` and the bytes it took, leading blanks included.
struct ReadAngle {
  double radians = 0;
  std::size_t end = 0;
};

OpResult<ReadAngle> read_angle(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  std::size_t end = i;
  while (end < text.size() && is_angle_byte(static_cast<unsigned char>(text[end]))) ++end;
  // The whole token, however long: a plain decimal of a hundred digits is one number, as any reader of
  // numbers takes it.
  std::string_view token = text.substr(i, end - i);
  if (token.empty()) return illegal_value();
  if (const std::optional<double> plain = plain_decimal(token)) {
    // The usual value ("24.83333333333333", "-5"): what the loop below makes of it, its one number a bare
    // number of degrees, without the loop's questions.
    double sum = 0;
    sum += *plain * kUnitFactor[0];
    if (!std::isfinite(sum)) return illegal_value();
    return ReadAngle{token[0] == '-' ? -sum : sum, i + token.size()};
  }

  std::size_t pos = 0;
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    ++pos;
  }
  double sum = 0;
  int components = 0;
  int last_unit = -1;
  while (last_unit < 2 && pos < token.size() && (is_digit(token[pos]) || token[pos] == '.')) {
    if (!common::is_valid_utf8(token.substr(pos))) return illegal_value();
    std::optional<LeadingNumber> num = parse_leading_number(token.substr(pos));
    if (!num) return illegal_value();
    pos += num->length;
    int unit = -1;
    bool stop = false;
    if (pos < token.size() && (token[pos] == 'd' || token[pos] == 'D')) {
      unit = 0;
      pos += 1;
    } else if (pos + 1 < token.size() && static_cast<unsigned char>(token[pos]) == 0xC2 &&
               static_cast<unsigned char>(token[pos + 1]) == 0xB0) {
      unit = 0;
      pos += 2;
    } else if (pos < token.size() && token[pos] == '\'') {
      unit = 1;
      pos += 1;
    } else if (pos < token.size() && token[pos] == '"') {
      unit = 2;
      pos += 1;
    } else if (pos < token.size() && (token[pos] == 'r' || token[pos] == 'R')) {
      if (components != 0) return illegal_value();
      sum = num->value;
      ++components;
      pos += 1;
      break;
    } else {
      unit = last_unit + 1;  // a bare number takes the next unit
      stop = true;
    }
    if (unit <= last_unit) return illegal_value();
    sum += num->value * kUnitFactor[unit];
    last_unit = unit;
    ++components;
    if (stop) break;
  }
  if (components == 0) return illegal_value();
  // A component too large for a double ("1e999", "3e333w") would read as an infinite angle.
  if (!std::isfinite(sum)) return illegal_value();
  if (pos < token.size()) {
    char c = token[pos];
    if (c == 'N' || c == 'n' || c == 'E' || c == 'e') return ReadAngle{sum, i + pos + 1};
    if (c == 'S' || c == 's' || c == 'W' || c == 'w') return ReadAngle{-sum, i + pos + 1};
  }
  return ReadAngle{negative ? -sum : sum, i + pos};
}

}  // namespace

OpResult<double> dms_to_rad(std::string_view text) {
  MERIDRA_TRY(const ReadAngle angle, read_angle(text));
  return angle.radians;
}

OpResult<double> dms_to_rad_whole(std::string_view text) {
  MERIDRA_TRY(const ReadAngle angle, read_angle(text));
  for (std::size_t i = angle.end; i < text.size(); ++i) {
    if (!is_blank(text[i])) return illegal_value();
  }
  return angle.radians;
}

}  // namespace meridra::engine
