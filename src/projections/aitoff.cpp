/*
 * Computes the Aitoff projection and the Winkel tripel in one type, with mode deciding whether fwd
 * averages the Aitoff result with an equirectangular one. inv solves the same equations by Newton
 * steps and calls fwd to check its estimate. The two setups differ in the mode and cosphi1 they
 * store.
 */
#include "projections/aitoff.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {
constexpr double kTol = 1e-12;
}

std::string Aitoff::fmt() const {
  return engine::DebugText("Aitoff")
      .field("cosphi1", cosphi1)
      .raw("mode", mode == AitoffMode::Aitoff ? "Aitoff" : "WinkelTripel")
      .str();
}

OpResult<Coord2> Aitoff::fwd(Coord2 lp) const {
  double c = 0.5 * lp.x;
  // d is the angular distance from the centre after halving the longitude; x is doubled to make up
  // for it. On the equator at lam = pi, d = pi/2 and x = pi. At d = 0 the quotients are undefined,
  // so x and y stay 0.
  double d = std::acos(std::cos(lp.y) * std::cos(c));
  double x = 0, y = 0;
  if (d != 0) {
    x = 2 * d * std::cos(lp.y) * std::sin(c) / std::sin(d);
    y = d * std::sin(lp.y) / std::sin(d);
  }
  if (mode == AitoffMode::WinkelTripel) {
    x = 0.5 * (x + lp.x * cosphi1);
    y = 0.5 * (y + lp.y);
  }
  return Coord2{x, y};
}

OpResult<Coord2> Aitoff::inv(Coord2 xy) const {
  const double x = xy.x, y = xy.y;
  // The origin must be answered here, because the iteration would start there with p == 0 and
  // fail.
  if (std::fabs(x) < kTol && std::fabs(y) < kTol) return Coord2{0, 0};
  double lam = x, phi = y;
  // Newton-Raphson in passes of at most 11 iterations; after each pass the latitude is folded back
  // into range and the forward checked. Reaching the pass limit returns the last estimate.
  for (int pass = 0; pass < 21; ++pass) {
    for (int iter = 0; iter < 11; ++iter) {
      double cc = std::cos(phi) * std::cos(0.5 * lam);
      double c = 1 - cc * cc;
      double p = c * std::sqrt(c);  // c^1.5
      if (p == 0) return outside_domain();
      double sl = std::sin(0.5 * lam), cl = std::cos(0.5 * lam), sp = std::sin(phi), cp = std::cos(phi);
      double d = std::acos(cp * cl) / p;
      // f1 and f2 are the forward's x and y at the estimate; the next four values are their
      // derivatives by phi (f1p, f2p) and lam (f1l, f2l).
      double f1 = 2 * d * c * cp * sl;
      double f2 = d * c * sp;
      double f1p = 2 * (sl * cl * sp * cp / c - d * sp * sl);
      double f1l = cp * cp * sl * sl / c + d * cp * cl * sp * sp;
      double f2p = sp * sp * cl / c + d * sl * sl * cp;
      double f2l = 0.5 * (sp * cp * sl / c - d * sp * cp * cp * sl * cl);
      if (mode == AitoffMode::WinkelTripel) {
        f1 = 0.5 * (f1 + lam * cosphi1);
        f2 = 0.5 * (f2 + phi);
        f1p *= 0.5;
        f1l = 0.5 * (f1l + cosphi1);
        f2p = 0.5 * (f2p + 1);
        f2l *= 0.5;
      }
      f1 -= x;
      f2 -= y;
      double den = f1p * f2l - f2p * f1l;
      // The 2x2 system is solved by Cramer's rule. fmod keeps the longitude step below pi in size,
      // so a nearly singular den cannot throw lam far away.
      double dl = std::fmod((f2 * f1p - f1 * f2p) / den, kPi);
      double dp = (f1 * f2l - f2 * f1l) / den;
      phi -= dp;
      lam -= dl;
      if (!(std::fabs(dp) > kTol || std::fabs(dl) > kTol)) break;
    }
    if (phi > kHalfPi) phi -= 2 * (phi - kHalfPi);
    if (phi < -kHalfPi) phi -= 2 * (phi + kHalfPi);
    // Aitoff draws a pole as a point, so its longitude is arbitrary and set to 0. The Winkel
    // tripel draws it as a line, where lam still matters.
    if (mode == AitoffMode::Aitoff && std::fabs(std::fabs(phi) - kHalfPi) < kTol) lam = 0;
    MERIDRA_TRY(Coord2 back, fwd(Coord2{lam, phi}));
    if (std::fabs(x - back.x) <= kTol && std::fabs(y - back.y) <= kTol) break;
  }
  return Coord2{lam, phi};
}

OpResult<engine::OperationSetup> aitoff_setup(const engine::ProjectionContext&) {
  return boxed(Aitoff{0.0, AitoffMode::Aitoff});
}

OpResult<engine::OperationSetup> wintri_setup(const engine::ProjectionContext& ctx) {
  double cosphi1 = 0.6366197723675814;  // 2/pi
  if (ctx.params.has("lat_1")) {
    auto lat1 = ctx.params.get_angle("lat_1");
    if (lat1) {
      cosphi1 = std::cos(*lat1);
      if (cosphi1 == 0) return illegal_value();
    } else {
      // lat_1 is present but yields no angle: it counts as latitude 0, unlike an absent lat_1,
      // which keeps 2/pi.
      cosphi1 = 1;
    }
  }
  return boxed(Aitoff{cosphi1, AitoffMode::WinkelTripel});
}

}  // namespace meridra::projections
