#include "engine/geodesic/geodesic_constants.hpp"

#include <algorithm>
#include <cmath>

#include "engine/geodesic/math.hpp"
#include "engine/geodesic/series.hpp"

namespace meridra::engine {

using namespace geodesic;

GeodesicConstants::GeodesicConstants(double a_in, double f_in) : a(a_in), f(f_in) {
  f1 = 1 - f;
  e2 = f * (2 - f);
  ep2 = e2 / sq(f1);
  n = f / (2 - f);
  b = a * f1;
  // Authalic radius squared: (a^2 + b^2 atanh(e)/e) / 2, with atan for a prolate ellipsoid.
  double t = 1;
  if (e2 > 0) {
    double d = std::sqrt(e2);
    t = 0.5 * std::log1p(2 * d / (1 - d)) / d;
  } else if (e2 < 0) {
    t = std::atan(std::sqrt(-e2)) / std::sqrt(-e2);
  }
  c2 = (sq(a) + sq(b) * t) / 2;
  // The very-short-line threshold of the start guess: its error is of order f sigma^2, kept below the
  // round-off of a Newton step.
  etol2 = 0.1 * kTol2 / std::sqrt(std::max(0.001, std::fabs(f)) * std::min(1.0, 1 - f / 2) / 2);
  a3x = a3x_table(n);
  c3x = c3x_table(n);
  c4x = c4x_table(n);
}

}  // namespace meridra::engine
