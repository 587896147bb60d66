/*
 * Derives the local distortion of a projection from how x and y change with longitude and
 * latitude. Both functions turn four partial derivatives into scales along the meridian and the
 * parallel, correct them for the ellipsoid, and get the extreme scales and the angular distortion
 * from them. numeric_factors measures the derivatives itself and takes the forward result as being
 * for a semi-major axis of 1; factors_from_partials is handed them and divides by `a`.
 */
#include "compiler/scale_factors.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::engine {

namespace {
constexpr double kEps = 2.220446049250313e-16;

// Rounding can push a ratio just past 1, where asin would give NaN.
double clamped_asin(double v) { return std::asin(std::clamp(v, -1.0, 1.0)); }

}  // namespace

OpResult<ScaleFactors> numeric_factors(const CoordOperation& op, double lam, double phi, double es,
                                       double one_es) {
  if (std::fabs(phi) - kHalfPi > 1e-12) return common::Err{OpError(OpErrorKind::InvalidCoord)};
  // The limit is pi/2 - 1e-5, one step `d` short of the pole, so the sample points do not cross it
  // and cos(phi) is not zero.
  if (std::fabs(phi) > 1.5707863267948965) phi = std::copysign(1.5707863267948965, phi);
  constexpr double d = 1e-5;
  const double pts[4][2] = {{lam + d, phi + d}, {lam + d, phi - d}, {lam - d, phi - d}, {lam - d, phi + d}};
  double x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    MERIDRA_TRY(Coord4 r, op.fwd4d(Coord4{pts[i][0], pts[i][1], 0, 0}));
    x[i] = r.x;
    y[i] = r.y;
  }
  // This is 1 / (4d): each sum below holds two differences across 2d. For x = lam the sum is 4e-5
  // and x_l comes out as 1.
  constexpr double c = 24999.999999999996;
  ScaleFactors f{};
  f.x_l = (x[0] + x[1] - x[2] - x[3]) * c;
  f.y_l = (y[0] + y[1] - y[2] - y[3]) * c;
  f.x_p = (x[0] - x[1] - x[2] + x[3]) * c;
  f.y_p = (y[0] - y[1] - y[2] + y[3]) * c;
  double cosphi = std::cos(phi);
  f.h = std::hypot(f.x_p, f.y_p);
  f.k = std::hypot(f.x_l, f.y_l) / cosphi;
  double big_h = 1;
  if (es != 0) {
    double s = std::sin(phi);
    double t = 1 - es * s * s;
    f.h = f.h * t * std::sqrt(t) / one_es;
    f.k = f.k * std::sqrt(t);
    big_h = t * t / one_es;
  }
  f.conv = -std::atan2(f.x_p, f.y_p);
  f.s = (f.x_l * f.y_p - f.x_p * f.y_l) * big_h / cosphi;
  f.thetap = std::fabs(f.h * f.k) < kEps ? 0.0 : clamped_asin(f.s / (f.h * f.k));
  // a + b and a - b are the roots of h² + k² ± 2s. With h = 2, k = 0.5, s = 1 they are 2.5 and
  // 1.5, so a = 2, b = 0.5 and omega = 2 asin(0.6). Where h = k and s = h² the second root is of
  // zero, which rounding can make negative.
  double j = f.h * f.h + f.k * f.k;
  double big_a = std::sqrt(std::fmax(j + 2 * f.s, 0.0));
  double big_b = j - 2 * f.s > 0 ? std::sqrt(j - 2 * f.s) : 0.0;
  f.a = (big_a + big_b) / 2;
  f.b = (big_a - big_b) / 2;
  f.omega = std::fabs(f.a + f.b) < kEps ? 0.0 : 2 * clamped_asin((f.a - f.b) / (f.a + f.b));
  return f;
}

AnalyticFactors factors_from_partials(double x_l, double x_p, double y_l, double y_p, double phi, double a,
                                      double es) noexcept {
  // Here the cosine is held off zero and phi stays as given, unlike in numeric_factors, so the two
  // can differ close to a pole.
  double c = std::fmax(std::fabs(std::cos(phi)), 1e-10);
  double h = std::sqrt(x_p * x_p + y_p * y_p) / a;
  double k = std::sqrt(x_l * x_l + y_l * y_l) / (a * c);
  double r = 1;
  if (es != 0) {
    double s = std::sin(phi);
    double t = 1 - es * s * s;
    h = h * t * std::sqrt(t) / (1 - es);
    k = k * std::sqrt(t);
    r = t * t / (1 - es);
  }
  double s = (x_l * y_p - x_p * y_l) * r / (a * a * c);
  double big_a = std::sqrt(std::fmax(h * h + k * k + 2 * s, 0.0));
  double big_b = h * h + k * k - 2 * s > 0 ? std::sqrt(h * h + k * k - 2 * s) : 0.0;
  double amax = (big_a + big_b) / 2;
  double amin = (big_a - big_b) / 2;
  double omega = amax + amin <= 1e-14 ? 0.0 : 2 * clamped_asin((amax - amin) / (amax + amin));
  return AnalyticFactors{h, k, s, omega, -std::atan2(x_p, y_p), x_l, x_p, y_l, y_p};
}

}  // namespace meridra::engine
