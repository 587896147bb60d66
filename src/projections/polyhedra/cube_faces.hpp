// What the two cube projections share: the choice of the cube face from the step's origin, and the
// conversions between geodetic and geocentric latitude on the unit ellipsoid.
#pragma once

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::projections {

// The face whose centre is nearest to the origin: a polar face poleward of 3 pi / 8, else the side face
// by longitude.
enum class CubeSide { Front, Right, Back, Left, Top, Bottom };
CubeSide cube_side(double phi0, double lam0);

// The ellipsoid's flattening terms (all 1 on a sphere).
struct CubeShape {
  double a_squared = 1;
  double b = 1;
  double one_minus_f = 1;
  double one_minus_f_squared = 1;
  bool has_ellipsoid = false;

  static CubeShape of(const engine::Ellipsoid& el);
  void fields(engine::DebugText& t) const;
  // Geodetic latitude -> geocentric.
  double geocentric(double phi) const;
};

}  // namespace meridra::projections
