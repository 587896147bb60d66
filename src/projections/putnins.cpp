/*
 * Maps longitude and latitude in radians to plane coordinates and back for a group of
 * pseudocylindrical projections. In each, y depends on latitude alone and x is the longitude times
 * a factor of latitude, so an inverse first turns y into latitude or an auxiliary quantity and
 * then divides that factor out of x. Putp2 and Putp6 iterate in fwd, while their inverses evaluate
 * the same equation directly. Where a state has constants, they default to zero and must be set
 * before use.
 */
#include "projections/putnins.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;
using engine::aasin;

OpResult<Coord2> Putp2::fwd(Coord2 lp) const {
  double p = lp.y;
  double s = std::sin(p);
  double theta = p * (0.615709 + p * p * (0.00909953 + 0.0046292 * p * p));
  bool converged = false;
  for (int i = 0; i < 10 && !converged; ++i) {
    double c = std::cos(theta), st = std::sin(theta);
    // Newton step for theta + sin theta (cos theta - 1) = 0.6141848 sin phi. The divisor is the
    // derivative of the left side and falls to 0 at theta = pi/3.
    double v = (theta + st * (c - 1) - 0.6141848493043784 * s) / (1 + c * (c - 1) - st * st);
    theta -= v;
    converged = std::fabs(v) < 1e-10;
  }
  // The pole is a double root at +-pi/3, where Newton may not settle.
  if (!converged) theta = theta < 0 ? -1.0471975511965979 : 1.0471975511965979;
  return Coord2{1.8949 * lp.x * (std::cos(theta) - 0.5), 1.71848 * std::sin(theta)};
}

OpResult<Coord2> Putp2::inv(Coord2 xy) const {
  double theta = aasin(xy.y / 1.71848);
  double c = std::cos(theta);
  double phi = aasin((std::sin(theta) * (c - 1) + theta) / 0.6141848493043784);
  return Coord2{xy.x / ((c - 0.5) * 1.8949), phi};
}

std::string Putp3::fmt() const { return engine::DebugText("Putp3").field("a", a).str(); }

OpResult<Coord2> Putp3::fwd(Coord2 lp) const {
  return Coord2{0.79788456 * lp.x * (1 - a * lp.y * lp.y), 0.79788456 * lp.y};
}

OpResult<Coord2> Putp3::inv(Coord2 xy) const {
  double phi = xy.y / 0.79788456;
  return Coord2{xy.x / ((1 - a * phi * phi) * 0.79788456), phi};
}

OpResult<Coord2> Putp4p::fwd(Coord2 lp) const {
  // At the pole sin(p/3) is 0.353553, so y is about 1.37294; cos p is still 0.4677 there, so the
  // pole is drawn as a line.
  double p = aasin(0.883883476 * std::sin(lp.y));
  return Coord2{0.874038744 * lp.x * std::cos(p) / std::cos(p / 3), 3.883251825 * std::sin(p / 3)};
}

OpResult<Coord2> Putp4p::inv(Coord2 xy) const {
  // t is the p/3 of fwd, so 3t restores p, and 1.13137085 undoes the factor 0.883883476.
  double t = aasin(xy.y / 3.883251825);
  return Coord2{xy.x * std::cos(t) / 0.874038744 / std::cos(3 * t), aasin(1.13137085 * std::sin(3 * t))};
}

OpResult<Coord2> Weren::fwd(Coord2 lp) const {
  // The same curves as Putp4p with x and y both divided by 0.874038744, which puts the pole at y =
  // pi/2.
  double p = aasin(0.883883476 * std::sin(lp.y));
  return Coord2{lp.x * std::cos(p) / std::cos(p / 3), 4.442882938 * std::sin(p / 3)};
}

OpResult<Coord2> Weren::inv(Coord2 xy) const {
  double t = aasin(xy.y / 4.442882938);
  return Coord2{xy.x * std::cos(t) / std::cos(3 * t), aasin(1.13137085 * std::sin(3 * t))};
}

std::string Putp5::fmt() const { return engine::DebugText("Putp5").field("a", a).field("b", b).str(); }

OpResult<Coord2> Putp5::fwd(Coord2 lp) const {
  // At the pole the root is sqrt(1 + 1.2158542 * 2.4674) = 2, so the bracket runs from a - b at
  // the equator to a - 2b.
  return Coord2{1.01346 * lp.x * (a - b * std::sqrt(1 + 1.2158542 * lp.y * lp.y)), 1.01346 * lp.y};
}

OpResult<Coord2> Putp5::inv(Coord2 xy) const {
  double phi = xy.y / 1.01346;
  return Coord2{xy.x / (1.01346 * (a - b * std::sqrt(1 + 1.2158542 * phi * phi))), phi};
}

std::string Putp6::fmt() const {
  return engine::DebugText("Putp6").field("c_x", c_x).field("c_y", c_y).field("a", a).field("b", b).field("d", d).str();
}

OpResult<Coord2> Putp6::fwd(Coord2 lp) const {
  double p = b * std::sin(lp.y);
  double r = 1.10265779 * lp.y;
  for (int i = 0; i < 10; ++i) {
    double root = std::sqrt(1 + r * r);
    // The divisor is the exact derivative in r: the r * r / root and 1 / root terms combine into
    // one more root.
    double v = ((a - root) * r - std::log(r + root) - p) / (a - 2 * root);
    r -= v;
    if (std::fabs(v) < 1e-10) return Coord2{c_x * lp.x * (d - std::sqrt(1 + r * r)), c_y * r};
  }
  // Unconverged: the pole line, where r = +-sqrt 3 and the root term is 2.
  r = p < 0 ? -1.7320508075688772 : 1.7320508075688772;
  return Coord2{c_x * lp.x * (d - 2), c_y * r};
}

OpResult<Coord2> Putp6::inv(Coord2 xy) const {
  double r = xy.y / c_y;
  double root = std::sqrt(1 + r * r);
  return Coord2{xy.x / (c_x * (d - root)), aasin(((a - root) * r - std::log(root + r)) / b)};
}

}  // namespace meridra::projections
