// The elementary functions of the batch kernels: within two units in the last place of long double
// references (three for sines and cosines of arguments near a million, one for those beyond, which the
// vector library's 1-ULP functions take) over the ranges the kernels use and beyond, the IEEE special values, and the
// same bits at every lane width this processor has.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elementary_arrays.hpp"
#include "engine/core/simd/simd_level.hpp"

namespace meridra::engine::simd::testing {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const ElementaryArrays& scalar() { return lanes1::kElementaryArrays; }

struct Range {
  double lo, hi;
  double bound = 2.0;  // in units of the last place
};

// |got - want| in units of the last place of want (as a double).
double ulps(double got, long double want) {
  const double w = static_cast<double>(want);
  if (got == w) return 0;
  const double unit = std::nextafter(std::fabs(w), kInf) - std::fabs(w);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / unit);
}

std::vector<double> uniform(double lo, double hi, std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = d(rng);
  return v;
}

TEST(Elementary, WithinAFewUnitsInTheLastPlace) {
  const std::size_t n = 20000;
  // sin and cos up to the largest argument reduced with the three-part pi/2, and small angles. Far
  // from 0 the reduced argument carries the roundings of its last two steps: a unit more.
  for (Range r : {Range{-1e-3, 1e-3}, Range{-1.6, 1.6}, Range{-40, 40}, Range{-9e5, 9e5, 3.0}}) {
    SCOPED_TRACE(r.hi);
    const auto x = uniform(r.lo, r.hi, n, 1);
    std::vector<double> s(n), c(n);
    scalar().sincos(x.data(), s.data(), c.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_LE(ulps(s[i], std::sin(static_cast<long double>(x[i]))), r.bound) << x[i];
      ASSERT_LE(ulps(c[i], std::cos(static_cast<long double>(x[i]))), r.bound) << x[i];
    }
  }
  // The small-angle forms on both sides of their Taylor range; beyond it sinh is as close as the
  // kernels need, a few units of the last place of cosh.
  for (Range r : {Range{-0.1, 0.1}, Range{-0.5, 0.5}}) {
    const auto x = uniform(r.lo, r.hi, n, 2);
    std::vector<double> s(n), c(n), sh(n), ch(n);
    scalar().sincos_small(x.data(), s.data(), c.data(), n);
    scalar().sinhcosh_small(x.data(), sh.data(), ch.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const long double v = x[i];
      ASSERT_LE(ulps(s[i], std::sin(v)), 2.0) << x[i];
      ASSERT_LE(ulps(c[i], std::cos(v)), 2.0) << x[i];
      ASSERT_LE(ulps(ch[i], std::cosh(v)), 2.0) << x[i];
      if (std::fabs(x[i]) < 0.1) {
        ASSERT_LE(ulps(sh[i], std::sinh(v)), 2.0) << x[i];
      } else {
        ASSERT_LE(std::fabs(sh[i] - std::sinh(v)) / (std::nextafter(ch[i], kInf) - ch[i]), 4.0) << x[i];
      }
    }
  }
  // atan2 in all four quadrants and near the axes; atan over many magnitudes.
  for (Range r : {Range{-1, 1}, Range{-1e6, 1e6}}) {
    const auto y = uniform(r.lo, r.hi, n, 3), x = uniform(r.lo, r.hi, n, 4);
    std::vector<double> a(n), t(n);
    scalar().atan2(y.data(), x.data(), a.data(), n);
    scalar().atan(y.data(), t.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_LE(ulps(a[i], std::atan2(static_cast<long double>(y[i]), static_cast<long double>(x[i]))), 2.0)
          << y[i] << " " << x[i];
      ASSERT_LE(ulps(t[i], std::atan(static_cast<long double>(y[i]))), 2.0) << y[i];
    }
  }
  // exp over its whole finite range, subnormal results included; log1p and atanh near 0 and beyond.
  {
    const auto x = uniform(-745, 709, n, 5);
    std::vector<double> e(n);
    scalar().exp(x.data(), e.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const long double want = std::exp(static_cast<long double>(x[i]));
      if (want < std::numeric_limits<double>::min()) {
        ASSERT_LE(std::fabs(e[i] - static_cast<double>(want)), 4.9e-324) << x[i];
      } else {
        ASSERT_LE(ulps(e[i], want), 2.0) << x[i];
      }
    }
  }
  for (Range r : {Range{-0.3, 0.3}, Range{-0.999, 0.999}}) {
    const auto x = uniform(r.lo, r.hi, n, 6);
    std::vector<double> l(n), h(n);
    scalar().log1p(x.data(), l.data(), n);
    scalar().atanh(x.data(), h.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_LE(ulps(l[i], std::log1p(static_cast<long double>(x[i]))), 2.0) << x[i];
      ASSERT_LE(ulps(h[i], std::atanh(static_cast<long double>(x[i]))), 2.0) << x[i];
    }
  }
  // asin within one unit: both sides of 1/2, where the two forms meet, next to 1, and tiny arguments.
  {
    std::vector<double> v = uniform(-1, 1, n, 11);
    for (double d : uniform(0.49, 0.51, n / 4, 12)) v.push_back(d);
    for (double d : uniform(-16, -1, n / 4, 13)) v.push_back(1 - std::pow(10.0, d));
    for (double d : uniform(-300, -1, n / 4, 14)) v.push_back(-std::pow(10.0, d));
    std::vector<double> r(v.size());
    scalar().asin(v.data(), r.data(), v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      ASSERT_LE(ulps(r[i], std::asin(static_cast<long double>(v[i]))), 1.0) << v[i];
  }
  const auto big = uniform(1, 1e300, n, 7);
  std::vector<double> l(n);
  scalar().log1p(big.data(), l.data(), n);
  for (std::size_t i = 0; i < n; ++i) ASSERT_LE(ulps(l[i], std::log1p(static_cast<long double>(big[i]))), 2.0);
  // log over every binade, subnormal arguments included, and next to 1 where its result is small.
  std::vector<double> x = uniform(0.5, 2, n, 8);
  const auto exponent = uniform(-1070, 1020, n, 9);
  for (std::size_t i = 0; i < n; ++i) x.push_back(std::ldexp(x[i], static_cast<int>(exponent[i])));
  x.push_back(std::numeric_limits<double>::denorm_min());
  x.push_back(std::numeric_limits<double>::max());
  std::vector<double> g(x.size());
  scalar().log(x.data(), g.data(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_LE(ulps(g[i], std::log(static_cast<long double>(x[i]))), 2.0) << x[i];
}

TEST(Elementary, HugeArgumentsOfSinAndCosAreReducedExactly) {
  // Every binade from a million to the largest double, both signs, and the double closest to a multiple
  // of pi/2 (6381956970095103 2^797, within 2^-61 of one), whose remainder needs 61 bits beyond its own.
  std::vector<double> x;
  const auto mantissa = uniform(1, 2, 4 * 1004, 15);
  for (int e = 20; e <= 1023; ++e) {
    for (int k = 0; k < 4; ++k) x.push_back((k % 2 ? -1 : 1) * std::ldexp(mantissa[4 * (e - 20) + k], e));
  }
  x.push_back(std::ldexp(6381956970095103.0, 797));
  x.push_back(-std::ldexp(6381956970095103.0, 797));
  x.push_back(std::numeric_limits<double>::max());
  x.push_back(1e6 + 0.5);
  const std::size_t n = x.size();
  std::vector<double> s(n), c(n);
  scalar().sincos(x.data(), s.data(), c.data(), n);
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_LE(ulps(s[i], std::sin(static_cast<long double>(x[i]))), 1.0) << x[i];
    ASSERT_LE(ulps(c[i], std::cos(static_cast<long double>(x[i]))), 1.0) << x[i];
  }
}

// Bits of a result, NaN of any payload as one value.
std::string bits(double v) { return std::isnan(v) ? "nan" : std::to_string(std::bit_cast<std::uint64_t>(v)); }

TEST(Elementary, SpecialValues) {
  struct Case {
    const char* name;
    double got, want;
  };
  auto one = [](auto f, double x) {
    double r;
    f(&x, &r, 1);
    return r;
  };
  auto atan2 = [](double y, double x) {
    double r;
    scalar().atan2(&y, &x, &r, 1);
    return r;
  };
  auto sin = [](double x) {
    double s, c;
    scalar().sincos(&x, &s, &c, 1);
    return s;
  };
  auto cos = [](double x) {
    double s, c;
    scalar().sincos(&x, &s, &c, 1);
    return c;
  };
  const double pi = 3.141592653589793;
  const Case cases[] = {
      {"sin(-0)", sin(-0.0), -0.0},
      {"sin(inf)", sin(kInf), kNaN},
      {"cos(nan)", cos(kNaN), kNaN},
      {"sin(1e22)", sin(1e22), -0.8522008497671888},
      {"atan2(+0, +0)", atan2(0.0, 0.0), 0.0},
      {"atan2(-0, +0)", atan2(-0.0, 0.0), -0.0},
      {"atan2(+0, -0)", atan2(0.0, -0.0), pi},
      {"atan2(-0, -0)", atan2(-0.0, -0.0), -pi},
      {"atan2(+0, -1)", atan2(0.0, -1.0), pi},
      {"atan2(-0, -1)", atan2(-0.0, -1.0), -pi},
      {"atan2(1, 0)", atan2(1.0, 0.0), pi / 2},
      {"atan2(-1, -0)", atan2(-1.0, -0.0), -pi / 2},
      {"atan2(inf, inf)", atan2(kInf, kInf), pi / 4},
      {"atan2(-inf, -inf)", atan2(-kInf, -kInf), -3 * pi / 4},
      {"atan2(1, -inf)", atan2(1.0, -kInf), pi},
      {"atan2(-1, inf)", atan2(-1.0, kInf), -0.0},
      {"atan2(inf, -1)", atan2(kInf, -1.0), pi / 2},
      {"atan2(nan, 1)", atan2(kNaN, 1.0), kNaN},
      {"atan2(1, nan)", atan2(1.0, kNaN), kNaN},
      {"atan(-inf)", one(scalar().atan, -kInf), -pi / 2},
      {"atan(-0)", one(scalar().atan, -0.0), -0.0},
      {"exp(-inf)", one(scalar().exp, -kInf), 0.0},
      {"exp(inf)", one(scalar().exp, kInf), kInf},
      {"exp(710)", one(scalar().exp, 710.0), kInf},
      {"exp(-746)", one(scalar().exp, -746.0), 0.0},
      {"exp(nan)", one(scalar().exp, kNaN), kNaN},
      {"exp(-0)", one(scalar().exp, -0.0), 1.0},
      {"log(1)", one(scalar().log, 1.0), 0.0},
      {"log(+0)", one(scalar().log, 0.0), -kInf},
      {"log(-0)", one(scalar().log, -0.0), -kInf},
      {"log(-1)", one(scalar().log, -1.0), kNaN},
      {"log(inf)", one(scalar().log, kInf), kInf},
      {"log(nan)", one(scalar().log, kNaN), kNaN},
      {"log1p(-0)", one(scalar().log1p, -0.0), -0.0},
      {"log1p(-1)", one(scalar().log1p, -1.0), -kInf},
      {"log1p(-2)", one(scalar().log1p, -2.0), kNaN},
      {"log1p(inf)", one(scalar().log1p, kInf), kInf},
      {"log1p(1e-300)", one(scalar().log1p, 1e-300), 1e-300},
      {"atanh(-0)", one(scalar().atanh, -0.0), -0.0},
      {"atanh(1)", one(scalar().atanh, 1.0), kInf},
      {"atanh(-1)", one(scalar().atanh, -1.0), -kInf},
      {"atanh(1.5)", one(scalar().atanh, 1.5), kNaN},
      {"asin(-0)", one(scalar().asin, -0.0), -0.0},
      {"asin(1)", one(scalar().asin, 1.0), pi / 2},
      {"asin(-1)", one(scalar().asin, -1.0), -pi / 2},
      {"asin(0.5)", one(scalar().asin, 0.5), pi / 6},
      {"asin(1 + 2^-52)", one(scalar().asin, 1.0 + 0x1p-52), kNaN},
      {"asin(nan)", one(scalar().asin, kNaN), kNaN},
  };
  for (const Case& c : cases) {
    // atan2 and atan of the exact multiples of pi/4 may be a unit off the nearest double.
    if (std::isfinite(c.want) && c.want != 0 && std::fabs(c.want) != 1 && std::fabs(c.want) != kInf) {
      EXPECT_LE(ulps(c.got, c.want), 1.0) << c.name;
      EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.name;
    } else {
      EXPECT_EQ(bits(c.got), bits(c.want)) << c.name;
    }
  }
}

TEST(Elementary, EveryLaneWidthGivesTheBitsOfTheOneLaneForm) {
  const ElementaryArrays* widths[] = {&lanes2::kElementaryArrays, &lanes4::kElementaryArrays,
                                      &lanes8::kElementaryArrays};
  // Random values over wide ranges, the special values, and a count that leaves a partial vector.
  std::vector<double> x = uniform(-4, 4, 997, 8), y = uniform(-4, 4, 997, 9);
  const auto wide = uniform(-2e6, 2e6, 200, 10);
  x.insert(x.end(), wide.begin(), wide.end());
  y.insert(y.end(), wide.rbegin(), wide.rend());
  for (double e : uniform(20, 1020, 60, 16)) {
    x.push_back(std::ldexp(1.2345678901234567, static_cast<int>(e)));
    y.push_back(-x.back());
  }
  for (double v : {0.0, -0.0, kInf, -kInf, kNaN, 0.005, -0.009, 1e-310, 709.9, -744.0, 1.0, -1.0}) {
    for (double w : {0.0, -0.0, kInf, -kInf, kNaN, 1.0, -1.0}) x.push_back(v), y.push_back(w);
  }
  const std::size_t n = x.size();
  auto run = [&](const ElementaryArrays& f) {
    std::vector<std::vector<double>> out(13, std::vector<double>(n));
    f.sincos(x.data(), out[0].data(), out[1].data(), n);
    f.sincos_small(x.data(), out[2].data(), out[3].data(), n);
    f.sinhcosh_small(x.data(), out[4].data(), out[5].data(), n);
    f.atan(x.data(), out[6].data(), n);
    f.atan2(y.data(), x.data(), out[7].data(), n);
    f.exp(x.data(), out[8].data(), n);
    f.log1p(x.data(), out[9].data(), n);
    f.atanh(x.data(), out[10].data(), n);
    f.log(x.data(), out[11].data(), n);
    f.asin(x.data(), out[12].data(), n);
    std::vector<std::string> b;
    for (const auto& v : out) {
      for (double d : v) b.push_back(bits(d));
    }
    return b;
  };
  const auto want = run(scalar());
  for (int level = 0; level <= 2; ++level) {
    if (!level_supported(static_cast<SimdLevel>(level))) continue;
    EXPECT_EQ(run(*widths[level]), want) << "level " << level;
  }
}

}  // namespace
}  // namespace meridra::engine::simd::testing
