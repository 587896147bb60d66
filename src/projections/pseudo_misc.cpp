#include "projections/pseudo_misc.hpp"

#include <cmath>

#include "projections/monotone_root.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;
using engine::aasin;

namespace {

// The loximuthal's logarithm is infinite or zero where t is 0 or +-pi/2.
bool loxim_degenerate(double t) { return std::fabs(t) < 1e-8 || std::fabs(std::fabs(t) - kHalfPi) < 1e-8; }


}  // namespace

std::string Loxim::fmt() const {
  return engine::DebugText("Loxim").field("phi1", phi1).field("cosphi1", cosphi1).field("tanphi1", tanphi1).str();
}

OpResult<Coord2> Loxim::fwd(Coord2 lp) const {
  double y = lp.y - phi1;
  if (std::fabs(y) < 1e-8) return Coord2{lp.x * cosphi1, y};
  double t = 0.5 * lp.y + kQuarterPi;
  if (loxim_degenerate(t)) return Coord2{0, y};
  return Coord2{lp.x * y / std::log(std::tan(t) / tanphi1), y};
}

OpResult<Coord2> Loxim::inv(Coord2 xy) const {
  double phi = xy.y + phi1;
  if (std::fabs(xy.y) < 1e-8) return Coord2{xy.x / cosphi1, phi};
  double t = 0.5 * phi + kQuarterPi;
  if (loxim_degenerate(t)) return Coord2{0, phi};
  return Coord2{xy.x * std::log(std::tan(t) / tanphi1) / xy.y, phi};
}

OpResult<Coord2> Collg::fwd(Coord2 lp) const {
  double s = 1 - std::sin(lp.y);
  double r = s <= 0 ? 0.0 : std::sqrt(s);
  return Coord2{1.1283791670955126 * lp.x * r, 1.772453850905516 * (1 - r)};
}

OpResult<Coord2> Collg::inv(Coord2 xy) const {
  double v = xy.y / 1.772453850905516 - 1;
  double w = 1 - v * v;
  MERIDRA_TRY(double phi, asin_within(w, 1.0000001));
  double s = 1 - std::sin(phi);
  return Coord2{s <= 0 ? 0.0 : xy.x / (std::sqrt(s) * 1.1283791670955126), phi};
}

OpResult<Coord2> Boggs::fwd(Coord2 lp) const {
  double x = 0, theta = lp.y;
  if (std::fabs(std::fabs(lp.y) - kHalfPi) >= 1e-7) {
    double k = kPi * std::sin(lp.y);
    double t = lp.y;
    for (int i = 0; i < 20; ++i) {
      double v = (t + std::sin(t) - k) / (1 + std::cos(t));
      t -= v;
      if (std::fabs(v) < 1e-7) break;
    }
    theta = t / 2;
    x = 2.00276 * lp.x / (1 / std::cos(lp.y) + 1.11072 / std::cos(theta));
  }
  return Coord2{x, 0.49931 * (lp.y + 1.4142135623730951 * std::sin(theta))};
}

OpResult<Coord2> Hatano::fwd(Coord2 lp) const {
  double c = lp.y < 0 ? 2.43763 : 2.67595;
  double k = c * std::sin(lp.y);
  double theta = lp.y;
  for (int i = 0; i < 20; ++i) {
    double v = (theta + std::sin(theta) - k) / (1 + std::cos(theta));
    theta -= v;
    if (std::fabs(v) < 1e-7) break;
  }
  double h = theta / 2;
  return Coord2{0.85 * lp.x * std::cos(h), std::sin(h) * (h < 0 ? 1.93052 : 1.75859)};
}

OpResult<Coord2> Hatano::inv(Coord2 xy) const {
  bool south = xy.y < 0;
  MERIDRA_TRY(double theta, asin_within(xy.y * (south ? 0.5179951515653813 : 0.5686373742600607), 1.000001));
  double lam = 1.1764705882352942 * xy.x / std::cos(theta);
  double s = (2 * theta + std::sin(2 * theta)) * (south ? 0.4102345310814193 : 0.3736990601468637);
  MERIDRA_TRY(double phi, asin_within(s, 1.000001));
  return Coord2{lam, phi};
}

OpResult<Coord2> Nell::fwd(Coord2 lp) const {
  double p = lp.y;
  double k = 2 * std::sin(p);
  double theta = p * (1.00371 + p * p * (-0.0935382 - 0.011412 * p * p));
  for (int i = 0; i < 10; ++i) {
    double v = (theta + std::sin(theta) - k) / (1 + std::cos(theta));
    theta -= v;
    if (std::fabs(v) < 1e-7) break;
  }
  return Coord2{0.5 * lp.x * (1 + std::cos(theta)), theta};
}

OpResult<Coord2> Nell::inv(Coord2 xy) const {
  return Coord2{2 * xy.x / (1 + std::cos(xy.y)), aasin(0.5 * (xy.y + std::sin(xy.y)))};
}

OpResult<Coord2> NellH::fwd(Coord2 lp) const {
  return Coord2{0.5 * lp.x * (1 + std::cos(lp.y)), 2 * (lp.y - std::tan(lp.y / 2))};
}

// y = 2 (phi - tan(phi/2)) rises monotonically from 0 to pi - 2 at the pole, where its slope
// cos phi / cos^2(phi/2) vanishes: a double root there, so a Newton loop from the equator stalls short of
// the pole. The equatorward half solves for phi itself; the poleward half solves for the distance from the
// pole, delta = pi/2 - phi, from the distance of y below the pole's y,
// D(delta) = 2 (delta - 2 tan(delta/2) / (1 + tan(delta/2))), which is about delta^2 and has a simple root.
OpResult<Coord2> NellH::inv(Coord2 xy) const {
  // pi - 2 - |y| without a rounding where it matters, near the pole's y: fl(pi) - 2 is exact, and so is
  // its difference with a |y| within a factor 2 of it; then the tail pi - fl(pi).
  constexpr double kPiTail = 1.2246467991473532e-16;
  // How far past the pole's y a point still counts as the pole: the rounding of a forward and its scaling.
  constexpr double kPoleSlack = 1e-10;
  double p = std::fabs(xy.y);
  double below = ((kPi - 2) - p) + kPiTail;
  if (!(below >= -kPoleSlack)) return outside_domain();
  double phi;
  if (p < 0.5 * (kPi - 2)) {
    phi = monotone_root(
        [p](double v) {
          double c = std::cos(0.5 * v);
          return ValueSlope{2 * (v - std::tan(0.5 * v)) - p, 2 - 1 / (c * c)};
        },
        0.0, kHalfPi, p);
  } else {
    double d = below <= 0 ? 0.0
                          : monotone_root(
                                [below](double v) {
                                  double t = std::tan(0.5 * v);
                                  return ValueSlope{2 * (v - 2 * t / (1 + t)) - below, 4 * t / ((1 + t) * (1 + t))};
                                },
                                0.0, kHalfPi, std::sqrt(below));
    phi = kHalfPi - d;
  }
  if (xy.y < 0) phi = -phi;
  return Coord2{2 * xy.x / (1 + std::cos(phi)), phi};
}

OpResult<engine::OperationSetup> loxim_setup(const engine::ProjectionContext& ctx) {
  double phi1 = ctx.params.get_angle("lat_1").value_or(0.0);
  double c = std::cos(phi1);
  if (c < 1e-8) return illegal_value();
  return boxed(Loxim{phi1, c, std::tan(0.5 * phi1 + kQuarterPi)});
}

}  // namespace meridra::projections
