/*
 * Projects the sphere to cylindrical and near-cylindrical maps and back, in radians and
 * unit-radius lengths. Except in Tcc, y depends on latitude alone, so an inverse can recover
 * latitude from y before it deals with x. Most of these inverses are closed forms; Comill and
 * Patterson have polynomial northings and use solve_northing, whose value and slope functions must
 * match the polynomial in the corresponding fwd.
 */
#include "projections/simple_cylindrical.hpp"

#include <algorithm>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

// Newton's method for the latitude of an odd polynomial northing y(phi) = target. Starts at `start`;
// fails with kind OutsideProjectionDomain when 100 steps do not bring the step below 1e-11.
template <class Northing, class Slope>
OpResult<double> solve_northing(double target, double start, Northing y_of, Slope dy_of) {
  double yc = start;
  for (int i = 0; i < 100; ++i) {
    double d = (y_of(yc) - target) / dy_of(yc);
    yc -= d;
    // The step is applied before the test, so the returned value includes it. A NaN target never
    // passes the test and ends as OutsideProjectionDomain after 100 rounds.
    if (std::fabs(d) < 1e-11) return yc;
  }
  return outside_domain();
}

}  // namespace

// The factor 0.4 keeps the tangent finite at the pole: its argument is 81 degrees there, giving y
// = 1.25 * ln 6.3138 = 2.3034.
OpResult<Coord2> Mill::fwd(Coord2 lp) const { return Coord2{lp.x, 1.25 * std::log(std::tan(kQuarterPi + 0.4 * lp.y))}; }
OpResult<Coord2> Mill::inv(Coord2 xy) const {
  return Coord2{xy.x, 2.5 * (std::atan(std::exp(0.8 * xy.y)) - kQuarterPi)};
}

OpResult<Coord2> Gall::fwd(Coord2 lp) const {
  return Coord2{0.7071067811865476 * lp.x, 1.7071067811865475 * std::tan(0.5 * lp.y)};
}
OpResult<Coord2> Gall::inv(Coord2 xy) const {
  return Coord2{1.4142135623730951 * xy.x, 2 * std::atan(0.5857864376269049 * xy.y)};
}

OpResult<Coord2> Cc::fwd(Coord2 lp) const {
  // The tangent grows without bound towards the poles, so they have no image.
  if (std::fabs(std::fabs(lp.y) - kHalfPi) <= 1e-10) return outside_domain();
  return Coord2{lp.x, std::tan(lp.y)};
}
OpResult<Coord2> Cc::inv(Coord2 xy) const { return Coord2{xy.x, std::atan(xy.y)}; }

OpResult<Coord2> Tcc::fwd(Coord2 lp) const {
  double b = std::cos(lp.y) * std::sin(lp.x);
  // b is the sine of the angular distance from the central meridian, and x is the tangent of that
  // distance. At 90 degrees, as on the equator at lam = pi/2, bt is 0 and x would be infinite.
  double bt = 1 - b * b;
  if (bt < 1e-10) return outside_domain();
  return Coord2{b / std::sqrt(bt), std::atan2(std::tan(lp.y), std::cos(lp.x))};
}

OpResult<Coord2> Times::fwd(Coord2 lp) const {
  double t = std::tan(lp.y / 2);
  double s = std::sin(kQuarterPi * t);
  // The x factor shrinks from 0.74482 at the equator to 0.57188 at the pole, where t = 1 and s * s
  // = 0.5.
  return Coord2{lp.x * (0.74482 - 0.34588 * s * s), 1.70711 * t};
}
OpResult<Coord2> Times::inv(Coord2 xy) const {
  double t = xy.y / 1.70711;
  double s = std::sin(kQuarterPi * t);
  return Coord2{xy.x / (0.74482 - 0.34588 * s * s), 2 * std::atan(t)};
}

OpResult<Coord2> Comill::fwd(Coord2 lp) const {
  double p2 = lp.y * lp.y;
  return Coord2{lp.x, lp.y * (0.9902 + p2 * (0.1604 - 0.03054 * p2))};
}
OpResult<Coord2> Comill::inv(Coord2 xy) const {
  constexpr double kMax = 1.8850208335653647;  // northing of the pole
  // A northing past the pole's is read as the pole instead of failing. The clamped value is also a
  // good start, since y is close to phi.
  double yt = std::clamp(xy.y, -kMax, kMax);
  MERIDRA_TRY(double phi, solve_northing(
                              yt, yt,
                              [](double y) {
                                double y2 = y * y;
                                return y * (0.9902 + y2 * (0.1604 - 0.03054 * y2));
                              },
                              [](double y) {
                                double y2 = y * y;
                                return 0.9902 + y2 * (0.48119999999999996 - 0.1527 * y2);
                              }));
  return Coord2{xy.x, phi};
}

OpResult<Coord2> Patterson::fwd(Coord2 lp) const {
  double p2 = lp.y * lp.y;
  return Coord2{lp.x, lp.y * (1.0148 + p2 * p2 * (0.23185 + p2 * (-0.14499 + 0.02406 * p2)))};
}
OpResult<Coord2> Patterson::inv(Coord2 xy) const {
  constexpr double kMax = 1.790857183;  // northing of the pole
  // Only the target is clamped. From a distant start the phi^9 term dominates and each step
  // removes about a ninth of the value, so a northing such as 1e20 uses up the 100 steps and
  // fails.
  double yt = std::clamp(xy.y, -kMax, kMax);
  // The iteration starts from the unclamped northing.
  MERIDRA_TRY(double phi, solve_northing(
                              yt, xy.y,
                              [](double y) {
                                double y2 = y * y;
                                return y * (1.0148 + y2 * y2 * (0.23185 + y2 * (-0.14499 + 0.02406 * y2)));
                              },
                              [](double y) {
                                double y2 = y * y;
                                // These coefficients are those of fwd times 5, 7 and 9, the powers
                                // of phi they belong to; change both together.
                                return 1.0148 + y2 * y2 * (1.1592500000000001 + y2 * (-1.01493 + 0.21654 * y2));
                              }));
  return Coord2{xy.x, phi};
}

}  // namespace meridra::projections
