// Series of the geodesic solver, to sixth order in the expansion parameter eps of a geodesic: the
// distance integrand (A1, C1 and its reversion C1'), the reduced-length integrand (A2, C2), the
// longitude integrand (A3, C3) and the area integrand (C4), with their Clenshaw summation. The
// coefficient arrays are fixed-size; index 0 of the sine series is unused. Pure functions.
#pragma once

#include <array>

namespace meridra::engine::geodesic {

// Room for the coefficients of one series (sine series use indices 1..6, cosine series 0..5).
using Coeffs = std::array<double, 7>;

inline constexpr int kNC1 = 6, kNC1p = 6, kNC2 = 6, kNC3 = 5, kNC4 = 6;

// eps = k^2 / (2 (1 + sqrt(1 + k^2)) + k^2).
double eps_from_k2(double k2);

double a1m1(double eps);
double a2m1(double eps);
void c1_coeffs(double eps, Coeffs& c);
void c1p_coeffs(double eps, Coeffs& c);
void c2_coeffs(double eps, Coeffs& c);

// Coefficient tables that depend only on the third flattening n, highest power of eps first.
std::array<double, 6> a3x_table(double n);
std::array<double, 15> c3x_table(double n);
std::array<double, 21> c4x_table(double n);

double a3_eval(const std::array<double, 6>& a3x, double eps);
void c3_coeffs(const std::array<double, 15>& c3x, double eps, Coeffs& c);
void c4_coeffs(const std::array<double, 21>& c4x, double eps, Coeffs& c);

// sum_{k=1..n} c[k] sin(2 k sigma), from sin sigma and cos sigma.
inline double sin_series(double sinx, double cosx, const Coeffs& c, int n) {
  double ar = 2 * (cosx - sinx) * (cosx + sinx);
  int k = n;
  double y0 = (n & 1) ? c[k--] : 0.0, y1 = 0;
  for (int i = n / 2; i > 0; --i) {
    y1 = ar * y0 - y1 + c[k--];
    y0 = ar * y1 - y0 + c[k--];
  }
  return 2 * sinx * cosx * y0;
}

// sum_{k=0..n-1} c[k] cos((2 k + 1) sigma), from sin sigma and cos sigma.
inline double cos_series(double sinx, double cosx, const Coeffs& c, int n) {
  double ar = 2 * (cosx - sinx) * (cosx + sinx);
  int k = n - 1;
  double y0 = (n & 1) ? c[k--] : 0.0, y1 = 0;
  for (int i = n / 2; i > 0; --i) {
    y1 = ar * y0 - y1 + c[k--];
    y0 = ar * y1 - y0 + c[k--];
  }
  return cosx * (y0 - y1);
}

}  // namespace meridra::engine::geodesic
