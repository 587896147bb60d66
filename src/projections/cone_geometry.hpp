// The planar geometry shared by the normal-aspect conics: a point lies at radius rho from the apex
// (0, rho0), turned by n times its longitude from the central meridian.
#pragma once

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

// (x, y) of radius rho at longitude lam; T is double or Dual.
template <class T>
std::pair<T, T> cone_point(T rho, double rho0, double n, T lam) {
  using std::cos;
  using std::sin;
  const T nl = lam * n;
  return {rho * sin(nl), rho0 - rho * cos(nl)};
}

// A planar point seen from the apex: its radius and the two legs of its angle, signed so that the
// angle atan2(dx, dy)/n is the longitude (a southern cone, n < 0, flips all three).
struct ConePolar {
  double rho;  // 0 at the apex itself
  double dx;
  double dy;
  double lam(double n) const { return std::atan2(dx, dy) / n; }
};

inline ConePolar cone_polar(double x, double y, double rho0, double n) {
  ConePolar p{std::hypot(x, rho0 - y), x, rho0 - y};
  if (n < 0 && p.rho != 0) {
    p.rho = -p.rho;
    p.dx = -p.dx;
    p.dy = -p.dy;
  }
  return p;
}

// The apex maps back to the pole on the cone's side, at longitude 0.
inline Xy cone_apex(double n) { return Xy{0.0, n > 0 ? kHalfPi : -kHalfPi}; }

}  // namespace meridra::projections
