// The constants of an ellipsoid of revolution that every geodesic on it shares: its radii, eccentricities,
// third flattening, authalic radius and the coefficients of the series in the third flattening. The
// geodesic solver and each geodesic line read them; computed once, immutable after.
#pragma once

#include <array>

namespace meridra::engine {

struct GeodesicConstants {
  // No validation: a > 0 and a flattening below 1 give finite constants.
  GeodesicConstants(double a, double f);

  double a, f, f1, e2, ep2, n, b, c2, etol2;
  std::array<double, 6> a3x;
  std::array<double, 15> c3x;
  std::array<double, 21> c4x;
};

}  // namespace meridra::engine
