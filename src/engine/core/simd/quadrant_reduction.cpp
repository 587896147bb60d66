#include "engine/core/simd/quadrant_reduction.hpp"

#include <bit>
#include <cmath>

namespace meridra::engine::simd {
namespace {

// The bits of 2/pi after the binary point, 64 to a word from the highest (2/pi = 0.A2F9836E... in
// hexadecimal): 1216 bits, as many as the largest double needs (its lowest bit has weight 2^971, so the
// bits from 2^-969 on decide its quadrant, and 192 of them are read from there). Worked out with integer
// arithmetic from Machin's formula pi = 16 atan(1/5) - 4 atan(1/239).
constexpr std::uint64_t kTwoOverPi[] = {
    0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561,
    0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484,
    0xe99c7026b45f7e41, 0x3991d639835339f4, 0x9c845f8bbdf9283b, 0x1ff897ffde05980f,
    0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d, 0x7527bac7ebe5f17b,
    0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab,
};

// 64 bits of 2/pi from bit `pos` after the point on (bit 0 the first), the bits before the point being 0.
std::uint64_t bits_from(int pos) noexcept {
  if (pos <= -64) return 0;
  if (pos < 0) return kTwoOverPi[0] >> -pos;
  const int w = pos / 64, shift = pos % 64;
  if (shift == 0) return kTwoOverPi[w];
  return (kTwoOverPi[w] << shift) | (kTwoOverPi[w + 1] >> (64 - shift));
}

using u128 = unsigned __int128;

// Veltkamp's split and Dekker's product: a * b = p + the result, exactly, without fused multiply-add.
double product_error(double a, double b, double p) noexcept {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

}  // namespace

QuadrantReduction reduce_quadrants(double x) noexcept {
  if (!std::isfinite(x)) return {0, x - x, 0};
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t m = (bits & 0xfffffffffffff) | (biased == 0 ? 0 : std::uint64_t{1} << 52);
  const int e = (biased == 0 ? 1 : biased) - 1075;  // |x| = m 2^e
  // |x| 2/pi = m sum of b_j 2^(e - j - 1): the bits j < e - 2 add multiples of 4, which leave the quadrant
  // alone. The 192 bits from e - 2 on, times m, give the product P with |x| 2/pi = P 2^-190 (mod 4).
  const int p = e - 2;
  const std::uint64_t w[3] = {bits_from(p + 128), bits_from(p + 64), bits_from(p)};  // low to high
  std::uint64_t prod[4];
  u128 carry = 0;
  for (int i = 0; i < 3; ++i) {
    const u128 t = static_cast<u128>(m) * w[i] + carry;
    prod[i] = static_cast<std::uint64_t>(t);
    carry = t >> 64;
  }
  prod[3] = static_cast<std::uint64_t>(carry);
  // Bits 190 and 191 are the quadrant; the 190 below them the fraction, moved up to fill 192 bits.
  std::uint64_t quadrant = (prod[2] >> 62) & 3;
  std::uint64_t f[3] = {prod[0] << 2, (prod[1] << 2) | (prod[0] >> 62), (prod[2] << 2) | (prod[1] >> 62)};
  // A fraction of a half or more belongs to the next quadrant, as a negative remainder.
  const bool past_half = (f[2] >> 63) != 0;
  if (past_half) {
    quadrant = (quadrant + 1) & 3;
    // Two's complement of the 192-bit fraction: its magnitude below one half.
    std::uint64_t borrow = 1;
    for (std::uint64_t& limb : f) {
      limb = ~limb + borrow;
      borrow = borrow != 0 && limb == 0 ? 1 : 0;
    }
  }
  // The magnitude's leading bit to the top, then its first 64 bits as hi and the next 52 as lo.
  int shift = 0;
  while (f[2] == 0 && shift < 192) {
    f[2] = f[1], f[1] = f[0], f[0] = 0;
    shift += 64;
  }
  if (f[2] == 0) return {quadrant, 0.0, 0.0};  // never for a double: pi is irrational
  const int lead = std::countl_zero(f[2]);
  if (lead != 0) {
    f[2] = (f[2] << lead) | (f[1] >> (64 - lead));
    f[1] = (f[1] << lead) | (f[0] >> (64 - lead));
  }
  shift += lead;
  // f[2] 2^-64 + f[1] 2^-128 is the magnitude times 2^shift; hi takes the 53 leading bits exactly.
  const double scale = std::ldexp(1.0, -64 - shift);
  const double fhi = static_cast<double>(f[2] & ~std::uint64_t{0x7ff}) * scale;
  const double flo =
      static_cast<double>(((f[2] & 0x7ff) << 52) | (f[1] >> 12)) * std::ldexp(1.0, -52) * scale;
  // Times pi/2 in two parts.
  constexpr double kHalfPiHi = 1.5707963267948966, kHalfPiLo = 6.123233995736766e-17;
  const double ph = fhi * kHalfPiHi;
  const double pl = product_error(fhi, kHalfPiHi, ph) + (fhi * kHalfPiLo + flo * kHalfPiHi);
  double hi = ph + pl;
  double lo = pl - (hi - ph);
  if (past_half) hi = -hi, lo = -lo;
  // sin(-x) = -sin x and cos(-x) = cos x: the reduction of -x is that of x negated.
  if (negative) {
    quadrant = (4 - quadrant) & 3;
    hi = -hi, lo = -lo;
  }
  return {quadrant, hi, lo};
}

}  // namespace meridra::engine::simd
