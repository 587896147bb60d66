/*
 * Picks the cube face for a projection origin and supplies the axis ratios and the latitude
 * conversion that go with the ellipsoid.
 */
#include "projections/polyhedra/cube_faces.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

CubeSide cube_side(double phi0, double lam0) {
  constexpr double kThreeEighthsPi = 1.1780972450961724;
  if (phi0 >= kThreeEighthsPi) return CubeSide::Top;
  if (phi0 <= -kThreeEighthsPi) return CubeSide::Bottom;
  // Example: lam0 = -100 degrees gives a = 100, past 45 but within 135, and the negative sign
  // selects Left.
  double a = std::fabs(lam0);
  if (a <= kQuarterPi) return CubeSide::Front;
  if (a <= 3 * kQuarterPi) return lam0 > 0 ? CubeSide::Right : CubeSide::Left;
  return CubeSide::Back;
}

CubeShape CubeShape::of(const engine::Ellipsoid& el) {
  CubeShape s;
  if (el.es != 0) {
    s.b = std::sqrt(1 - el.es);
    s.one_minus_f = s.b;
    s.one_minus_f_squared = s.b * s.b;
    s.has_ellipsoid = true;
  }
  return s;
}

void CubeShape::fields(engine::DebugText& t) const {
  t.field("a_squared", a_squared)
      .field("b", b)
      .field("one_minus_f", one_minus_f)
      .field("one_minus_f_squared", one_minus_f_squared)
      .field("has_ellipsoid", has_ellipsoid);
}

// Scales the tangent by b^2, so the equator and the poles stay fixed.
double CubeShape::geocentric(double phi) const {
  return has_ellipsoid ? std::atan(one_minus_f_squared * std::tan(phi)) : phi;
}

}  // namespace meridra::projections
