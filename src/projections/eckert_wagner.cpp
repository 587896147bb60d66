/*
 * Projects the sphere with pseudocylindrical formulas, in which y depends on latitude alone and x
 * is longitude times a factor of latitude. Each inverse therefore recovers the latitude from y
 * first, then divides x by the same factor. Coefficients are written into the methods, except in
 * Eck3 and Wag3, which read them from their state.
 */
#include "projections/eckert_wagner.hpp"

#include <cmath>
#include <limits>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;
using engine::aasin;

OpResult<Coord2> Eck1::fwd(Coord2 lp) const {
  constexpr double f = 0.9213177319235613, rp = 0.3183098861837907;
  return Coord2{f * lp.x * (1 - rp * std::fabs(lp.y)), f * lp.y};
}

OpResult<Coord2> Eck1::inv(Coord2 xy) const {
  constexpr double f = 0.9213177319235613, rp = 0.3183098861837907;
  double phi = xy.y / f;
  return Coord2{xy.x / (f * (1 - rp * std::fabs(phi))), phi};
}

OpResult<Coord2> Eck2::fwd(Coord2 lp) const {
  // c falls from 2 at the equator to sqrt(4 - 3) = 1 at a pole, so y grows from 0 to 1.4472; the
  // hemisphere's sign is put back afterwards.
  double c = std::sqrt(4 - 3 * std::sin(std::fabs(lp.y)));
  double y = 1.4472025091165353 * (2 - c);
  return Coord2{0.46065886596178063 * lp.x * c, lp.y < 0 ? -y : y};
}

OpResult<Coord2> Eck2::inv(Coord2 xy) const {
  double c = 2 - std::fabs(xy.y) / 1.4472025091165353;
  double v = (4 - c * c) * 0.3333333333333333;
  MERIDRA_TRY(double phi, asin_within(v, 1.0000001));
  return Coord2{xy.x / (0.46065886596178063 * c), xy.y < 0 ? -phi : phi};
}

std::string Eck3::fmt() const {
  return engine::DebugText("Eck3").field("c_x", c_x).field("c_y", c_y).field("a", a).field("b", b).str();
}

OpResult<Coord2> Eck3::fwd(Coord2 lp) const {
  double r = 1 - b * lp.y * lp.y;
  // Rounding near a pole can make r slightly negative, and its square root would be NaN.
  double w = r <= 0 ? 0.0 : std::sqrt(r);
  return Coord2{c_x * lp.x * (a + w), c_y * lp.y};
}

OpResult<Coord2> Eck3::inv(Coord2 xy) const {
  double phi = xy.y / c_y;
  double r = 1 - b * phi * phi;
  double d = c_x * (a + (r <= 0 ? 0.0 : std::sqrt(r)));
  // The explicit infinity also covers x = 0, where the division would give NaN.
  return Coord2{d == 0 ? std::numeric_limits<double>::infinity() : xy.x / d, phi};
}

OpResult<Coord2> Eck4::fwd(Coord2 lp) const {
  double p = lp.y;
  double s = std::sin(p);
  double theta = p * (0.895168 + p * p * (0.0218849 + 0.00826809 * p * p));
  for (int i = 0; i < 6; ++i) {
    double c = std::cos(theta), st = std::sin(theta);
    // Newton step for theta + sin(theta)(cos(theta) + 2) = (2 + pi/2) sin(phi).
    double v = (theta + st * (c + 2) - 3.5707963267948966 * s) / (1 + c * (c + 2) - st * st);
    theta -= v;
    if (std::fabs(v) < 1e-7) {
      return Coord2{0.4222382003157712 * lp.x * (1 + std::cos(theta)), 1.3265004281770023 * std::sin(theta)};
    }
  }
  // The slope of that equation is 0 at theta = pi/2, so the steps converge slowly near a pole. A
  // latitude still unsettled after six steps is placed on the pole line, where 1 + cos(theta) is
  // 1.
  return Coord2{0.4222382003157712 * lp.x, theta < 0 ? -1.3265004281770023 : 1.3265004281770023};
}

OpResult<Coord2> Eck4::inv(Coord2 xy) const {
  double t = 0.7538633073600218 * xy.y;
  double phi, d;
  double gap = 1 - std::fabs(t);
  // Here t is sin(theta); within 1e-12 of 1 the pole is returned directly, with the divisor that
  // cos(theta) = 0 gives.
  if (gap >= 0 && gap <= 1e-12) {
    phi = t > 0 ? kHalfPi : -kHalfPi;
    d = 0.4222382003157712;
  } else {
    if (std::fabs(t) > 1.00000000000001) return outside_domain();
    double theta = aasin(t);
    double c = std::cos(theta);
    double s = ((2 + c) * t + theta) * 0.2800495767557787;
    if (std::fabs(s) > 1.00000000000001) return outside_domain();
    phi = aasin(s);
    d = 0.4222382003157712 * (1 + c);
  }
  double lam = xy.x / d;
  if (std::fabs(lam) > kPi) {
    // An overshoot of up to 1e-10 counts as rounding and is pulled back to the antimeridian.
    if (std::fabs(lam) - kPi > 1e-10) return outside_domain();
    lam = lam > 0 ? kPi : -kPi;
  }
  return Coord2{lam, phi};
}

OpResult<Coord2> Eck5::fwd(Coord2 lp) const {
  return Coord2{0.4410127717245515 * lp.x * (1 + std::cos(lp.y)), 0.882025543449103 * lp.y};
}

OpResult<Coord2> Eck5::inv(Coord2 xy) const {
  double phi = 1.133754013619113 * xy.y;
  return Coord2{2.267508027238226 * xy.x / (1 + std::cos(phi)), phi};
}

OpResult<Coord2> Wag2::fwd(Coord2 lp) const {
  // At a pole p is about 60 degrees, so cos(p) = 0.5 and the pole line is half as long as the
  // equator.
  double p = aasin(0.88022 * std::sin(0.8855 * lp.y));
  return Coord2{0.92483 * lp.x * std::cos(p), 1.38725 * p};
}

OpResult<Coord2> Wag2::inv(Coord2 xy) const {
  double p = xy.y / 1.38725;
  return Coord2{xy.x / (0.92483 * std::cos(p)), aasin(std::sin(p) / 0.88022) / 0.8855};
}

std::string Wag3::fmt() const { return engine::DebugText("Wag3").field("c_x", c_x).str(); }

OpResult<Coord2> Wag3::fwd(Coord2 lp) const {
  return Coord2{c_x * lp.x * std::cos(0.6666666666666666 * lp.y), lp.y};
}

OpResult<Coord2> Wag3::inv(Coord2 xy) const {
  return Coord2{xy.x / (c_x * std::cos(0.6666666666666666 * xy.y)), xy.y};
}

engine::OperationSetup wag3_setup(const engine::ProjectionContext& ctx) {
  double ts = ctx.params.get_angle("lat_ts").value_or(0.0);
  // Makes the x factor equal cos(ts) at latitude ts, its true length: for 60 degrees, c_x = 0.5 /
  // cos(40 degrees) = 0.6527.
  return boxed(Wag3{std::cos(ts) / std::cos(2 * ts / 3)});
}

}  // namespace meridra::projections
