/*
 * Projects the sphere with pseudocylindrical formulas, several of them built on an auxiliary angle
 * that replaces latitude. MbtFpq and MbtFps find that angle by Newton steps in the forward and
 * read it directly from y in the inverse. FoucS is the reverse: its forward is direct and its
 * inverse iterates. Sts and FoucS carry parameters, while the other types use fixed constants.
 */
#include "projections/flat_polar.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;
using engine::aasin;


OpResult<Coord2> MbtFpp::fwd(Coord2 lp) const {
  // At a pole cos(2p / 3) is 2/3, so the x factor falls from 1 to 1/3 and the pole line is a third
  // of the equator.
  double p = std::asin(0.9525793444156804 * std::sin(lp.y));
  return Coord2{0.9258200997725514 * lp.x * (2 * std::cos(2 * p / 3) - 1), 3.401680257083045 * std::sin(p / 3)};
}

OpResult<Coord2> MbtFpp::inv(Coord2 xy) const {
  MERIDRA_TRY(double t, asin_within(xy.y / 3.401680257083045, 1.0000001));
  double p = 3 * t;
  double c = std::cos(2 * p / 3);
  // Rounding at the pole line can carry the ratio just past 1, hence the limit slightly above it.
  MERIDRA_TRY(double phi, asin_within(std::sin(p) / 0.9525793444156804, 1.0000001));
  return Coord2{xy.x / ((2 * c - 1) * 0.9258200997725514), phi};
}

OpResult<Coord2> MbtFpq::fwd(Coord2 lp) const {
  double k = 1.7071067811865475 * std::sin(lp.y);
  double theta = lp.y;
  int i = 20;
  for (; i; --i) {
    // Solves sin(theta) + sin(theta / 2) = k. At a pole theta is pi/2, where the sum is 1.7071 and
    // the slope still positive.
    double v = (std::sin(theta) + std::sin(theta / 2) - k) / (std::cos(theta) + 0.5 * std::cos(theta / 2));
    theta -= v;
    if (std::fabs(v) < 1e-7) break;
  }
  // i reaches 0 only when all 20 steps ran without meeting the tolerance.
  if (!i) return outside_domain();
  double half = theta / 2;
  return Coord2{0.3124597141037825 * lp.x * (1 + 2 * std::cos(theta) / std::cos(half)),
                1.874758284622695 * std::sin(half)};
}

OpResult<Coord2> MbtFpq::inv(Coord2 xy) const {
  double t = 0.533402096794177 * xy.y;
  double theta;
  if (std::fabs(t) > 1) {
    if (std::fabs(t) > 1.000001) return outside_domain();
    t = t < 0 ? -1.0 : 1.0;
    // Equals 2 * asin(t) at t = 1 or -1, so the two branches meet without a jump.
    theta = t * kPi;
  } else {
    theta = 2 * aasin(t);
  }
  double lam = 3.2004125807650623 * xy.x / (1 + 2 * std::cos(theta) / std::cos(theta / 2));
  MERIDRA_TRY(double phi, asin_within(0.585786437626905 * (t + std::sin(theta)), 1.000001));
  return Coord2{lam, phi};
}

OpResult<Coord2> MbtFps::fwd(Coord2 lp) const {
  double k = 1.41546 * std::sin(lp.y);
  double theta = lp.y;
  int i = 10;
  for (; i; --i) {
    // The slope's factor 1/3 is 0.45503 / 1.36509; these constants must change together.
    double v = (std::sin(theta) + 0.45503 * std::sin(theta / 1.36509) - k) /
               (std::cos(theta) + 0.3333333333333333 * std::cos(theta / 1.36509));
    theta -= v;
    if (std::fabs(v) < 1e-7) break;
  }
  if (!i) return outside_domain();
  double t = theta / 1.36509;
  return Coord2{0.22248 * lp.x * (1 + 3 * std::cos(theta) / std::cos(t)), 1.44492 * std::sin(t)};
}

OpResult<Coord2> MbtFps::inv(Coord2 xy) const {
  double t = aasin(xy.y / 1.44492);
  double theta = 1.36509 * t;
  return Coord2{xy.x / (0.22248 * (1 + 3 * std::cos(theta) / std::cos(t))),
                aasin((std::sin(theta) + 0.45503 * std::sin(t)) / 1.41546)};
}

std::string Sts::fmt() const {
  return engine::DebugText("Sts")
      .field("c_x", c_x)
      .field("c_y", c_y)
      .field("c_p", c_p)
      .field("tan_mode", tan_mode)
      .str();
}

OpResult<Coord2> Sts::fwd(Coord2 lp) const {
  double p = c_p * lp.y;
  double c = std::cos(p);
  double cp = std::cos(lp.y);
  // In both modes the x factor is proportional to cos(phi) over the derivative of y, which keeps
  // areas in proportion; changing one coordinate alone would break that.
  if (tan_mode) return Coord2{c_x * lp.x * cp * c * c, c_y * std::tan(p)};
  return Coord2{c_x * lp.x * cp / c, c_y * std::sin(p)};
}

OpResult<Coord2> Sts::inv(Coord2 xy) const {
  double t = xy.y / c_y;
  double theta = tan_mode ? std::atan(t) : aasin(t);
  double c = std::cos(theta);
  double phi = theta / c_p;
  double d = tan_mode ? c_x * std::cos(phi) * c * c : c_x * std::cos(phi) / c;
  // With a zero factor the parallel is a point and no longitude can be recovered.
  if (d == 0) return outside_domain();
  return Coord2{xy.x / d, phi};
}

std::string FoucS::fmt() const { return engine::DebugText("FoucS").field("n", n).field("n1", n1).str(); }

OpResult<Coord2> FoucS::fwd(Coord2 lp) const {
  double c = std::cos(lp.y);
  // n blends two projections: n = 0 gives x = lam and y = sin(phi), while n = 1 gives the
  // sinusoidal x = lam * cos(phi) and y = phi.
  return Coord2{lp.x * c / (n + n1 * c), n * lp.y + n1 * std::sin(lp.y)};
}

OpResult<Coord2> FoucS::inv(Coord2 xy) const {
  double theta;
  if (n != 0) {
    theta = xy.y;
    int i = 10;
    for (; i; --i) {
      double v = (n1 * std::sin(theta) + n * theta - xy.y) / (n1 * std::cos(theta) + n);
      theta -= v;
      if (std::fabs(v) < 1e-7) break;
    }
    // A search that does not settle is set to the pole, which the cosine test below turns into
    // outside_domain.
    if (!i) theta = xy.y < 0 ? -kHalfPi : kHalfPi;
  } else {
    theta = aasin(xy.y);
  }
  double c = std::cos(theta);
  if (std::fabs(c) < 1e-10) return outside_domain();
  return Coord2{xy.x * (n + n1 * c) / c, theta};
}

OpResult<Coord2> Crast::fwd(Coord2 lp) const {
  // At a pole p is 30 degrees, so 2 * cos(60 degrees) - 1 = 0 and the parallel shrinks to a point.
  double p = lp.y * 0.3333333333333333;
  return Coord2{0.9772050238058398 * lp.x * (2 * std::cos(2 * p) - 1), 3.0699801238394655 * std::sin(p)};
}

OpResult<Coord2> Crast::inv(Coord2 xy) const {
  double phi = 3 * std::asin(0.32573500793527993 * xy.y);
  return Coord2{1.0233267079464885 * xy.x / (2 * std::cos(2 * phi / 3) - 1), phi};
}

OpResult<Coord2> Fahey::fwd(Coord2 lp) const {
  double t = std::tan(lp.y / 2);
  double w = 1 - t * t;
  // t reaches 1 at a pole, where rounding could leave w below 0 and the root NaN.
  return Coord2{0.819152 * lp.x * (w <= 0 ? 0.0 : std::sqrt(w)), 1.819152 * t};
}

OpResult<Coord2> Fahey::inv(Coord2 xy) const {
  double t = xy.y / 1.819152;
  double w = 1 - t * t;
  // So close to a pole x no longer determines a longitude, and 0 is returned instead of dividing
  // by almost nothing.
  return Coord2{std::fabs(w) < 1e-6 ? 0.0 : xy.x / (std::sqrt(w) * 0.819152), 2 * std::atan(t)};
}

OpResult<engine::OperationSetup> fouc_s_setup(const engine::ProjectionContext& ctx) {
  double n = ctx.params.get_f64("n").value_or(0.0);
  // Written as a negated range so that NaN is rejected too; an absent n counts as 0.
  if (!(n >= 0 && n <= 1)) return illegal_value();
  return boxed(FoucS{n, 1 - n});
}

}  // namespace meridra::projections
