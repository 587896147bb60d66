// The elementary functions of the batch kernels (sin and cos, atan, atan2, asin, exp, log, log1p, atanh) written
// once over the lanes of lanes.hpp, from IEEE operations (+ - * / sqrt) in one fixed order and exact
// bit manipulations only. Every lane width thus computes the same bits as the one-lane form, on every
// processor: what the batch road promises for a point alone, a list or an array.
//
// Each function reduces its argument exactly (or to well below the last place) to a short interval and
// evaluates a polynomial of near-minimax coefficients there, so each is within two units in the last
// place (the tests hold every one to that against long double). That is what the kernels' accuracy
// needs (a unit in the last place of an easting of 500 km is 0.06 nm), at a fraction of the cost of the
// double-double arithmetic of 1-ULP library functions: a point alone on the one-lane form costs what it
// cost with the C library. Arguments of sin and cos beyond 2^20 quadrants take the vector library's
// deterministic 1-ULP functions (library_sincos), which reduce them exactly and give the same bits for
// every lane width too.
//
// Included only through lanes.hpp, inside the namespace of one lane width.
#pragma once

namespace meridra::engine::simd::MERIDRA_LANES_NS {

namespace elementary {

// Adding 1.5 * 2^52 to a value below 2^51 in magnitude rounds it to an integer (ties to even) held in
// the low bits of the sum's significand; subtracting it again gives that integer as a double.
inline constexpr double kRoundMagic = 6755399441055744.0;
inline constexpr std::uint64_t kSignBit = 0x8000000000000000;
inline constexpr std::uint64_t kRoundMagicBits = 0x4338000000000000;

// pi/2 in three parts; the first two have 33 significant bits, so their products by a quadrant count
// below 2^20 are exact and the reduction loses nothing that matters.
inline constexpr double kTwoOverPi = 0.6366197723675814;
inline constexpr double kPio2Hi = 1.5707963267341256;
inline constexpr double kPio2Mid = 6.077100506303966e-11;
inline constexpr double kPio2Lo = 2.0222662487959506e-21;
inline constexpr double kMaxReduced = 1.0e6;  // below 2^20 quadrants

// pi, pi/2 and pi/4 as a double and the rest.
inline constexpr double kPiHi = 3.141592653589793, kPiLo = 1.2246467991473532e-16;
inline constexpr double kHalfPiHi = 1.5707963267948966, kHalfPiLo = 6.123233995736766e-17;
inline constexpr double kQuarterPiHi = 0.7853981633974483, kQuarterPiLo = 3.061616997868383e-17;
inline constexpr double kThreeQuarterPiHi = 2.356194490192345, kThreeQuarterPiLo = 9.184850993605148e-17;
inline constexpr double kTanPi8 = 0.41421356237309503, kTan3Pi8 = 2.414213562373095;

// ln 2 with 42 significant bits (exact products by exponents below 2^11) and the rest.
inline constexpr double kLog2e = 1.4426950408889634;
inline constexpr double kLn2Hi = 0.6931471805598903, kLn2Lo = 5.497923018708371e-14;
// exp is reduced with one power of two up to this argument, with two beyond it.
inline constexpr double kExpOneScale = 708.0;
inline constexpr double kExpClamp = 1400.0;

// sin(r) = r + r z S(z), z = r^2, |r| <= pi/4.
inline constexpr double kSin[] = {-0.16666666666666666,   0.008333333333333331,   -0.0001984126984126506,
                                  2.7557319219335453e-06, -2.5052106231157904e-08, 1.605853141458901e-10,
                                  -7.586685070091267e-13};
// cos(r) = 1 - z/2 + z^2 C(z).
inline constexpr double kCos[] = {0.041666666666666664,   -0.0013888888888887395, 2.4801587298763433e-05,
                                  -2.7557317270560326e-07, 2.0876146024689747e-09, -1.1382614868556325e-11};
// atan(t) = t + t z A(z), z = t^2, |t| <= tan(pi/8).
inline constexpr double kAtan[] = {-0.3333333333333333,  0.19999999999995513,  -0.1428571428466482,
                                   0.11111111015117626,  -0.09090904572487347, 0.07692183059894114,
                                   -0.06664509603255386, 0.05858132894427922,  -0.05085365922344248,
                                   0.03922923713835943,  -0.01917392228554793};
// atanh(w) = w + w z H(z), z = w^2, |w| <= (sqrt 2 - 1)/(sqrt 2 + 1): also log(1 + f) = 2 atanh(f/(2 + f)).
inline constexpr double kAtanh[] = {0.3333333333333335,  0.1999999999994969,  0.14285714313015532,
                                    0.11111105562861405, 0.09091444893095521, 0.07665849816771929,
                                    0.07308360589930908};
inline constexpr double kAtanhDirect = 0.1716;  // below (sqrt 2 - 1)/(sqrt 2 + 1)
// The Taylor series of sin, cos, sinh and cosh after their first terms, below kSmall (in x^2):
// sin x = x + x^3 S(x^2), cos x = 1 - x^2/2 + x^4 C(x^2), and the same with the signs of sinh and cosh.
// The first terms left out are below 3e-17 of the result.
inline constexpr double kSmall = 0.1;
inline constexpr double kSinSmall[] = {-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880};
inline constexpr double kCosSmall[] = {1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800};
inline constexpr double kSinhSmall[] = {1.0 / 6, 1.0 / 120, 1.0 / 5040, 1.0 / 362880};
inline constexpr double kCoshSmall[] = {1.0 / 24, 1.0 / 720, 1.0 / 40320, 1.0 / 3628800};
// exp(r) = 1 + r + r^2 E(r), |r| <= ln(2)/2.
inline constexpr double kExp[] = {0.5,
                                  0.1666666666666667,
                                  0.04166666666666667,
                                  0.008333333333326136,
                                  0.0013888888888883748,
                                  0.00019841269874820627,
                                  2.4801587325547743e-05,
                                  2.7557255400206422e-06,
                                  2.75572736431103e-07,
                                  2.5105217004720745e-08,
                                  2.0914686968086876e-09};

// asin(x) = x + x z A(z), z = x^2, |x| <= 1/2 (a fit of Chebyshev's kind to (asin(x) - x) / x^3).
inline constexpr double kAsin[] = {0.16666666666666669,  0.07499999999998433,   0.04464285714635543,
                                   0.030381944138531247, 0.02237217294214989,   0.017352392720869973,
                                   0.013971212973552933, 0.011479177415184906,  0.01032281435018578,
                                   0.005457506718640358, 0.01740087944269402,   -0.014851887071247204,
                                   0.028757851367421566};
// The high 32 bits of a double: a value that keeps 21 significant bits, whose square is exact.
inline constexpr std::uint64_t kHighWord = 0xffffffff00000000;

// The powers z^2, z^4, z^8 of a polynomial's variable, each formed once.
struct Powers {
  V z, z2, z4, z8;
  explicit Powers(V v) : z(v), z2(v * v), z4(z2 * z2), z8(z4 * z4) {}
  V of(std::size_t k) const { return k == 1 ? z : k == 2 ? z2 : k == 4 ? z4 : z8; }
};

// c[I] + c[I + 1] z + ... + c[I + L - 1] z^(L - 1) by Estrin's scheme: the lower half plus z^h times the
// upper half, h the largest power of two below L, recursively. A point alone waits for the chain of
// dependent operations rather than for their number, and this chain grows with the logarithm of the
// degree where Horner's grows with the degree, for a few products more.
template <std::size_t I, std::size_t L, std::size_t N>
inline V estrin(const Powers& p, const double (&c)[N]) {
  if constexpr (L == 1) {
    return splat(c[I]);
  } else {
    constexpr std::size_t h = L > 8 ? 8 : L > 4 ? 4 : L > 2 ? 2 : 1;
    return estrin<I, h>(p, c) + p.of(h) * estrin<I + h, L - h>(p, c);
  }
}

template <std::size_t N>
inline V poly(V z, const double (&c)[N]) {
  static_assert(N <= 16);
  return estrin<0, N>(Powers(z), c);
}

// |r| with the sign of s.
inline V with_sign_of(V r, V s) { return from_bits(bits_of(vabs(r)) ^ (bits_of(s) & kSignBit)); }

// atan of num/den >= 0 by three ranges: [0, tan(pi/8)] as it is, up to tan(3 pi/8) about pi/4, beyond
// that about pi/2; `num`/`den` is the reduced argument of the range each lane is in. In the lanes of
// `left` the result is pi minus that angle: the offsets become pi - offset and the odd series changes sign.
// Without kMayBeLeft no lane is left, and the selections that serve only those lanes are left out: the
// other lanes get the same bits either way.
template <bool kMayBeLeft>
inline V atan_ranges(V num, V den, M mid, M high, M left) {
  V t = num / den;
  V off_hi, off_lo;
  if constexpr (kMayBeLeft) {
    t = select(left, -t, t);
    off_hi = select(high, splat(kHalfPiHi),
                    select(mid, select(left, splat(kThreeQuarterPiHi), splat(kQuarterPiHi)),
                           select(left, splat(kPiHi), splat(0.0))));
    off_lo = select(high, splat(kHalfPiLo),
                    select(mid, select(left, splat(kThreeQuarterPiLo), splat(kQuarterPiLo)),
                           select(left, splat(kPiLo), splat(0.0))));
  } else {
    off_hi = select(high, splat(kHalfPiHi), select(mid, splat(kQuarterPiHi), splat(0.0)));
    off_lo = select(high, splat(kHalfPiLo), select(mid, splat(kQuarterPiLo), splat(0.0)));
  }
  const V z = t * t;
  return off_hi + (t + (t * z * poly(z, kAtan) + off_lo));
}

// log(u 2^-shift) for u > 0 normal and finite, with `c` the part of u that rounding dropped (the true
// value is u + c); `shift` is a small integer (a subnormal argument is scaled up first).
inline V log_parts(V u, V c, V shift) {
  // u = 2^e m with m in [sqrt(1/2), sqrt(2)): shifting the bits by those of sqrt(1/2) makes the exponent
  // field e + 1023 and leaves m - sqrt(1/2)'s significand below.
  constexpr std::uint64_t kOne = 0x3ff0000000000000, kSqrtHalf = 0x3fe6a09e667f3bcd;
  const U shifted = bits_of(u) + (kOne - kSqrtHalf);
  const V e = (from_bits((shifted >> 52) | 0x4330000000000000) - (4503599627370496.0 + 1023.0)) - shift;
  const V m = from_bits((shifted & 0x000fffffffffffff) + kSqrtHalf);
  // log(1 + f) = f - f^2/2 + s (f^2/2 + 2 z H(z)) with s = f/(2 + f), z = s^2: f is exact, the rest small.
  const V f = m - 1.0;
  const V s = f / (2.0 + f);
  const V z = s * s;
  const V hfsq = 0.5 * f * f;
  const V r = 2.0 * z * poly(z, kAtanh);
  return e * kLn2Hi + (f - (hfsq - (s * (hfsq + r) + (e * kLn2Lo + c / u))));
}

// sin and cos of x = q pi/2 + r, |r| <= pi/4, from r's polynomials: the quadrant q mod 4 is in the low
// bits of qi: 1 and 3 swap sine and cosine, 2 and 3 negate the sine, 1 and 2 the cosine.
inline void by_quadrant(U qi, V ps, V pc, V& s, V& c) {
  const M swap = (qi & 1) != 0;
  s = from_bits(bits_of(select(swap, pc, ps)) ^ mask_bits((qi & 2) != 0, kSignBit));
  c = from_bits(bits_of(select(swap, ps, pc)) ^ mask_bits(((qi + 1) & 2) != 0, kSignBit));
}

}  // namespace elementary

// sin and cos of x, in one reduction.
inline void vsincos(V x, V& s, V& c) {
  using namespace elementary;
  const V t = x * kTwoOverPi + kRoundMagic;
  const V q = t - kRoundMagic;
  const V r = ((x - q * kPio2Hi) - q * kPio2Mid) - q * kPio2Lo;
  const V z = r * r;
  // sin(-0) is -0: the sum below would lose the sign.
  const V ps = select(z == 0.0, r, r + r * z * poly(z, kSin));
  const V pc = 1.0 - 0.5 * z + z * z * poly(z, kCos);
  by_quadrant(bits_of(t), ps, pc, s, c);
  const M far = vabs(x) > kMaxReduced;
  if (any(far)) {
    V fs, fc;
    library_sincos(x, fs, fc);
    s = select(far, fs, s);
    c = select(far, fc, c);
  }
}

// sin and cos of an angle that is usually small (the corrections the series add to a latitude): the
// Taylor series below kSmall, vsincos in the other lanes.
inline void vsincos_small(V x, V& s, V& c) {
  using namespace elementary;
  const M small = vabs(x) < kSmall;
  const V x2 = x * x;
  s = x + x * x2 * poly(x2, kSinSmall);
  c = 1.0 - 0.5 * x2 + x2 * x2 * poly(x2, kCosSmall);
  if (!all(small)) {
    V ls, lc;
    vsincos(x, ls, lc);
    s = select(small, s, ls);
    c = select(small, c, lc);
  }
}

inline V vsin(V x) {
  V s, c;
  vsincos(x, s, c);
  return s;
}

inline V vcos(V x) {
  V s, c;
  vsincos(x, s, c);
  return c;
}

inline V vatan(V x) {
  using namespace elementary;
  const V a = vabs(x);
  const M mid = a > kTanPi8;
  const M high = a > kTan3Pi8;
  const V num = select(high, splat(-1.0), select(mid, a - 1.0, a));
  const V den = select(high, a, select(mid, a + 1.0, splat(1.0)));
  return with_sign_of(atan_ranges<false>(num, den, mid, high, M{}), x);
}

// atan2 with the IEEE signed zeros and infinities. When every lane has a finite x > 0 (the common case
// in the kernels) the shorter road of the right half-plane serves; it gives those lanes the same bits.
inline V vatan2(V y, V x) {
  using namespace elementary;
  const V ax = vabs(x), ay = vabs(y);
  const M mid = ay > kTanPi8 * ax;
  const M high = ay > kTan3Pi8 * ax;
  const V num = select(high, -ax, select(mid, ay - ax, ay));
  const V den = select(high, ay, select(mid, ay + ax, ax));
  if (all((x > 0.0) & (x < kInfinity))) return with_sign_of(atan_ranges<false>(num, den, mid, high, M{}), y);
  const M left = (bits_of(x) & kSignBit) != 0;
  V r = atan_ranges<true>(num, den, mid, high, left);
  // 0/0 and inf/inf: the angle of the zero or of the diagonal.
  r = select((ay == 0.0) & (ax == 0.0), select(left, splat(kPiHi), splat(0.0)), r);
  r = select((ay == kInfinity) & (ax == kInfinity), select(left, splat(kThreeQuarterPiHi), splat(kQuarterPiHi)), r);
  return with_sign_of(r, y);
}

inline V vexp(V x) {
  using namespace elementary;
  // Beyond the clamp the result is 0 or infinite anyway; NaN passes.
  const V xc = select(x > kExpClamp, splat(kExpClamp), select(x < -kExpClamp, splat(-kExpClamp), x));
  const V t = xc * kLog2e + kRoundMagic;
  const V n = t - kRoundMagic;
  const V r = (xc - n * kLn2Hi) - n * kLn2Lo;
  const V p = 1.0 + (r + r * r * poly(r, kExp));
  V y = p * from_bits((bits_of(t) - kRoundMagicBits + 1023) << 52);
  const M wide = negate(vabs(x) <= kExpOneScale);
  if (any(wide)) {
    // 2^n in two factors, each a normal number, so that the one rounding is the last product's.
    const V n1 = (n * 0.5 + kRoundMagic) - kRoundMagic;
    const V scale1 = from_bits((bits_of(n1 + kRoundMagic) - kRoundMagicBits + 1023) << 52);
    const V scale2 = from_bits((bits_of((n - n1) + kRoundMagic) - kRoundMagicBits + 1023) << 52);
    y = select(wide, p * scale1 * scale2, y);
  }
  return y;
}

// sinh and cosh of a value that is usually small, as vsincos_small: the Taylor series below kSmall, the
// exponential in the other lanes (there sinh is within a few units of the last place of cosh).
inline void vsinhcosh_small(V x, V& s, V& c) {
  using namespace elementary;
  const M small = vabs(x) < kSmall;
  const V x2 = x * x;
  s = x + x * x2 * poly(x2, kSinhSmall);
  c = 1.0 + 0.5 * x2 + x2 * x2 * poly(x2, kCoshSmall);
  if (!all(small)) {
    const V e = vexp(x);
    const V ie = 1.0 / e;
    s = select(small, s, (e - ie) / 2.0);
    c = select(small, c, (e + ie) / 2.0);
  }
}

// log(1 + x): exact near 0, -inf at -1, NaN below.
inline V vlog1p(V x) {
  using namespace elementary;
  const V u = 1.0 + x;
  // What rounding 1 + x dropped: exact as written for u below 2; for larger u the second form.
  const V c = select(u < 2.0, x - (u - 1.0), 1.0 - (u - x));
  V r = log_parts(u, c, splat(0.0));
  r = select(vabs(x) < 0x1p-60, x, r);
  r = select(u == 0.0, splat(-kInfinity), r);
  r = select(x == kInfinity, x, r);
  return select(u < 0.0, splat(kNaN), r);
}

// log(x): -inf at 0, NaN below 0 and for NaN, +inf at +inf. Subnormal arguments are scaled by 2^54 into
// the normal range first.
inline V vlog(V x) {
  using namespace elementary;
  const M subnormal = x < 0x1p-1022;
  const V u = select(subnormal, x * 0x1p54, x);
  V r = log_parts(u, splat(0.0), select(subnormal, splat(54.0), splat(0.0)));
  r = select(x == kInfinity, x, r);
  r = select(x == 0.0, splat(-kInfinity), r);
  return select((x < 0.0) | (x != x), splat(kNaN), r);
}

// asin: the series itself up to 1/2; beyond, asin(a) = pi/2 - 2 asin(s) with s = sqrt((1 - a)/2) <= 1/2,
// where s is carried as a head of 21 bits and a correction (so that 2 s loses nothing) and pi/2 - 2 head
// is exact. Within one unit in the last place; NaN beyond 1 in magnitude, the sign of a zero kept.
inline V vasin(V x) {
  using namespace elementary;
  const V a = vabs(x);
  const M low = a <= 0.5;
  const V half_rest = (1.0 - a) * 0.5;
  const V z = select(low, a * a, half_rest);
  const V r = z * poly(z, kAsin);
  V result = a + a * r;
  if (!all(low)) {
    const V s = vsqrt(half_rest);
    const V head = from_bits(bits_of(s) & kHighWord);
    const V corr = (half_rest - head * head) / (s + head);
    const V far = kQuarterPiHi - ((2.0 * s * r - (kHalfPiLo - 2.0 * corr)) - (kQuarterPiHi - 2.0 * head));
    // At 1 the correction is 0/0.
    result = select(low, result, select(a == 1.0, splat(kHalfPiHi), far));
  }
  return with_sign_of(result, x);
}

// atanh: the series itself for small arguments, half the logarithm of (1 + x)/(1 - x) beyond.
inline V vatanh(V x) {
  using namespace elementary;
  const V a = vabs(x);
  const M direct = a <= kAtanhDirect;
  const V z = a * a;
  V r = a + a * z * poly(z, kAtanh);
  if (!all(direct)) r = select(direct, r, 0.5 * vlog1p((2.0 * a) / (1.0 - a)));
  return with_sign_of(r, x);
}

}  // namespace meridra::engine::simd::MERIDRA_LANES_NS
