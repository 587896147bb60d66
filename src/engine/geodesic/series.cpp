/*
 * Evaluates the truncated power series behind the geodesic integrals. The coefficients of the
 * distance and reduced-length series depend on eps alone and are computed directly. Those of
 * longitude and area also depend on n, so they take two stages: the table functions reduce the
 * polynomials in n to plain numbers, and a3_eval, c3_coeffs and c4_coeffs then evaluate what is
 * left as polynomials in eps. The order of entries in each table is a contract with the loop that
 * reads it.
 */
#include "engine/geodesic/series.hpp"

#include <cmath>

namespace meridra::engine::geodesic {
namespace {

// Horner evaluation of a polynomial of degree `degree` whose coefficients start at p, highest first.
double polyval(int degree, const double* p, double x) {
  // Reads degree + 1 entries, so degree 0 returns the single constant and ignores x.
  double y = *p++;
  while (degree-- > 0) y = y * x + *p++;
  return y;
}

}  // namespace

// Equals (sqrt(1 + k2) - 1) / (sqrt(1 + k2) + 1), but without the subtraction that would lose
// digits for small k2. For k2 = 3 both forms give 1/3.
double eps_from_k2(double k2) { return k2 / (2 * (1 + std::sqrt(1 + k2)) + k2); }

// Returns A1 - 1 rather than A1, so that a value near zero keeps its digits.
double a1m1(double eps) {
  double eta = eps * eps;
  double t = eta * (eta * (eta + 4) + 64) / 256;
  return (t + eps) / (1 - eps);
}

double a2m1(double eps) {
  double eta = eps * eps;
  double t = eta * (eta * (-11 * eta - 28) - 192) / 256;
  return (t - eps) / (1 + eps);
}

// When c[l] is assigned, d holds eps^l, so the assignments and multiplications must stay
// interleaved. c[0] is left untouched.
void c1_coeffs(double eps, Coeffs& c) {
  double eta = eps * eps, d = eps;
  c[1] = d * ((6 - eta) * eta - 16) / 32;
  d *= eps;
  c[2] = d * ((64 - 9 * eta) * eta - 128) / 2048;
  d *= eps;
  c[3] = d * (9 * eta - 16) / 768;
  d *= eps;
  c[4] = d * (3 * eta - 5) / 512;
  d *= eps;
  // The next term would be of order eps^7, past the truncation, so no factor in eta remains.
  c[5] = -7 * d / 1280;
  d *= eps;
  c[6] = -7 * d / 2048;
}

void c1p_coeffs(double eps, Coeffs& c) {
  double eta = eps * eps, d = eps;
  c[1] = d * (eta * (205 * eta - 432) + 768) / 1536;
  d *= eps;
  c[2] = d * (eta * (4005 * eta - 4736) + 3840) / 12288;
  d *= eps;
  c[3] = d * (116 - 225 * eta) / 384;
  d *= eps;
  c[4] = d * (2695 - 7173 * eta) / 7680;
  d *= eps;
  c[5] = 3467 * d / 7680;
  d *= eps;
  c[6] = 38081 * d / 61440;
}

void c2_coeffs(double eps, Coeffs& c) {
  double eta = eps * eps, d = eps;
  c[1] = d * (eta * (eta + 2) + 16) / 32;
  d *= eps;
  c[2] = d * (eta * (35 * eta + 64) + 384) / 2048;
  d *= eps;
  c[3] = d * (15 * eta + 80) / 768;
  d *= eps;
  c[4] = d * (7 * eta + 35) / 512;
  d *= eps;
  c[5] = 63 * d / 1280;
  d *= eps;
  c[6] = 77 * d / 2048;
}

std::array<double, 6> a3x_table(double n) {
  return {-3.0 / 128,
          (-2 * n - 3) / 64,
          ((-n - 3) * n - 1) / 16,
          ((3 * n - 1) * n - 2) / 8,
          (n - 1) / 2,
          1.0};
}

// Runs for l = 1..5 start at indices 0, 5, 9, 12 and 14, each one entry shorter than the last.
std::array<double, 15> c3x_table(double n) {
  return {3.0 / 128,
          (2 * n + 5) / 128,
          ((-n + 3) * n + 3) / 64,
          (-n * n + 1) / 8,
          (-n + 1) / 4,
          5.0 / 256,
          (n + 3) / 128,
          ((-3 * n - 2) * n + 3) / 64,
          ((n - 3) * n + 2) / 32,
          7.0 / 512,
          (-10 * n + 9) / 384,
          ((5 * n - 9) * n + 5) / 192,
          7.0 / 512,
          (-14 * n + 7) / 512,
          21.0 / 2560};
}

// Runs for l = 0..5 start at indices 0, 6, 11, 15, 18 and 20.
std::array<double, 21> c4x_table(double n) {
  return {97.0 / 15015,
          (1088 * n + 156) / 45045,
          ((-224 * n - 4784) * n + 1573) / 45045,
          (((-10656 * n + 14144) * n - 4576) * n - 858) / 45045,
          ((((64 * n + 624) * n - 4576) * n + 6864) * n - 3003) / 15015,
          (((((100 * n + 208) * n + 572) * n + 3432) * n - 12012) * n + 30030) / 45045,
          1.0 / 9009,
          (-2944 * n + 468) / 135135,
          ((5792 * n + 1040) * n - 1287) / 135135,
          (((5952 * n - 11648) * n + 9152) * n - 2574) / 135135,
          ((((-64 * n - 624) * n + 4576) * n - 6864) * n + 3003) / 135135,
          8.0 / 10725,
          (1856 * n - 936) / 225225,
          ((-8448 * n + 4992) * n - 1144) / 225225,
          (((-1440 * n + 4160) * n - 4576) * n + 1716) / 225225,
          -136.0 / 63063,
          (1024 * n - 208) / 105105,
          ((3584 * n - 3328) * n + 1144) / 315315,
          -128.0 / 135135,
          (-2560 * n + 832) / 405405,
          128.0 / 99099};
}

double a3_eval(const std::array<double, 6>& a3x, double eps) { return polyval(5, a3x.data(), eps); }

void c3_coeffs(const std::array<double, 15>& c3x, double eps, Coeffs& c) {
  double mult = 1;
  int o = 0;
  for (int l = 1; l < 6; ++l) {
    int m = 5 - l;  // degree of the polynomial in eps
    // Multiplied before use, because the sine series starts at l = 1 with a factor eps.
    mult *= eps;
    c[l] = mult * polyval(m, c3x.data() + o, eps);
    o += m + 1;
  }
}

void c4_coeffs(const std::array<double, 21>& c4x, double eps, Coeffs& c) {
  double mult = 1;
  int o = 0;
  for (int l = 0; l < 6; ++l) {
    int m = 5 - l;
    c[l] = mult * polyval(m, c4x.data() + o, eps);
    o += m + 1;
    // Multiplied after use, so c[0] carries no factor eps and stays non-zero for eps = 0.
    mult *= eps;
  }
}

}  // namespace meridra::engine::geodesic
