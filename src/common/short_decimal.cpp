#include "common/short_decimal.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/saturating_cast.hpp"

namespace meridra::common {

namespace {

// The powers of ten a double holds exactly: a quotient by one of them is the correctly rounded value of
// the decimal, the double that reading the decimal gives.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMostDecimals = 22;

// A whole double is written with all its digits (2^70 as 1180591620717411303424, not with the fewest
// digits that read back); below 2^63 they are those of the same int64. From 2^52 up every double is whole.
constexpr double kWholeLimit = 9223372036854775808.0;  // 2^63

// Below 2^50 the scaled value v * 10^k has a spacing of at most 1/8. The decimals with k places that read
// back as v lie within half a spacing of v, which is less than one spacing of the scaled value once
// scaled (the spacing of v times 10^k is within a factor two of the spacing of the product): so at most
// one numerator fits, and it is the whole number nearest the rounded product (off by less than 3/16).
constexpr double kScaledLimit = 1125899906842624.0;  // 2^50

// The most places k for which v * 10^k stays below 2^50, at most kMostDecimals; negative when even v is
// not below it. From the binary exponent e with v < 2^e: 10^k <= 2^(50-e) is enough, which
// floor((50 - e) * log10(2)) gives, and one place more may still fit where v is low in its binade.
int most_places(double magnitude) {
  // From the biased exponent field: v < 2^(field - 1022), subnormals (field 0) included.
  const int exponent = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1022;
  const int spare_bits = 50 - exponent;
  if (spare_bits < 0) return -1;
  int places = std::min(kMostDecimals, spare_bits * 78913 >> 18);  // 78913 / 2^18 is log10(2) to 1e-6
  if (places < kMostDecimals && magnitude * kPowersOfTen[places + 1] < kScaledLimit) ++places;
  return places;
}

// Takes the trailing zeros off the digits after the point of a numerator with `places` places.
void drop_trailing_zeros(std::uint64_t& numerator, int& places) {
  while (places >= 4 && numerator % 10000 == 0) {
    numerator /= 10000;
    places -= 4;
  }
  while (places > 0 && numerator % 10 == 0) {
    numerator /= 10;
    --places;
  }
}

// Writes the digits of `numerator` with a point `decimals` places from the right, and a "0." and zeros in
// front where the digits are fewer than the places.
char* put_decimal(char* p, std::uint64_t numerator, int decimals) {
  char digits[24];
  char* const end = std::to_chars(digits, digits + sizeof digits, numerator).ptr;
  const int count = static_cast<int>(end - digits);
  if (count <= decimals) {
    *p++ = '0';
    *p++ = '.';
    for (int i = count; i < decimals; ++i) *p++ = '0';
    for (const char* d = digits; d != end; ++d) *p++ = *d;
    return p;
  }
  const char* d = digits;
  for (const char* whole_end = end - decimals; d != whole_end; ++d) *p++ = *d;
  *p++ = '.';
  for (; d != end; ++d) *p++ = *d;
  return p;
}

}  // namespace

bool append_short_decimal(std::string& out, double v) {
  const double magnitude = std::fabs(v);
  if (!(magnitude < kWholeLimit)) return false;  // NaN, infinities and large values
  char buf[48];  // sign, "0.", up to 22 places
  char* p = buf;
  if (std::signbit(v)) *p++ = '-';
  if (magnitude == std::trunc(magnitude)) {
    p = std::to_chars(p, buf + sizeof buf, saturating_cast<std::int64_t>(magnitude)).ptr;
    out.append(buf, p);
    return true;
  }
  // A decimal with fewer places that reads back as v is, padded with zeros, one with the most places
  // that does; that one is unique, so the shortest decimal is it with its trailing zeros taken off. (The
  // fewest places give the fewest digits: a decimal with fewer digits and more places would have its
  // first digit further right, and the decimals reading back as v would then hold a power of ten with
  // fewer places than either.)
  int places = most_places(magnitude);
  if (places < 1) return false;
  const std::int64_t nearest = saturating_cast<std::int64_t>(magnitude * kPowersOfTen[places] + 0.5);
  if (static_cast<double>(nearest) / kPowersOfTen[places] != magnitude) return false;
  std::uint64_t numerator = static_cast<std::uint64_t>(nearest);
  drop_trailing_zeros(numerator, places);
  p = put_decimal(p, numerator, places);
  out.append(buf, p);
  return true;
}

}  // namespace meridra::common
