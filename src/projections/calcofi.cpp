/*
 * Converts geographic coordinates to a grid turned by 30 degrees in the Mercator plane, on which
 * the fixed origin (kLamO, kPhiO) has the coordinates (80, 60). fwd and inv share an auxiliary
 * latitude ry: x depends on ry alone and y on ry - phi. calcofi_setup fixes the offsets and units
 * that go with this grid.
 */
#include "projections/calcofi.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {
constexpr double kPhiO = 0.5960299395560635;  // 34.15 degrees
constexpr double kSinPhiO = 0.5613613999582491;
constexpr double kLamO = -2.11446638879113;  // -121.15 degrees
constexpr double kMO = 0.6348187862237531;   // spherical Mercator ordinate of the origin
constexpr double kTan30 = 0.5773502691896257;
constexpr double kCos30 = 0.8660254037844387;
constexpr double kSin30 = 0.49999999999999994;
constexpr double kCosSin30 = 0.4330127018922193;
using engine::kRadToDeg;

double log_tan(double phi) { return std::log(std::tan(0.5 * phi + kQuarterPi)); }
}  // namespace

std::string CalCOFI::fmt() const {
  return engine::DebugText("CalCOFI").field("e", e).field("is_sphere", is_sphere).str();
}

OpResult<Coord2> CalCOFI::fwd(Coord2 lp) const {
  double lam = lp.x, phi = lp.y;
  // The Mercator ordinate is unbounded at the poles.
  if (std::fabs(std::fabs(phi) - kHalfPi) <= 1e-10) return outside_domain();
  double ry;
  if (is_sphere) {
    double m = log_tan(phi);
    double t = ((((m - kMO) * (-kTan30)) - lam) + kLamO) * kCos30 * kSin30;
    ry = kHalfPi - 2 * std::atan(std::exp(-(m + t)));
  } else {
    // The logarithm of tsfn is the negated Mercator ordinate, so the differences here and in inv
    // are reversed against the spherical branch.
    double m = std::log(engine::tsfn(phi, std::sin(phi), e));
    double m0 = std::log(engine::tsfn(kPhiO, kSinPhiO, e));
    double t = ((((m0 - m) * (-kTan30)) - lam) + kLamO) * kCos30 * kSin30;
    ry = engine::phi2(std::exp(-(t - m)), e);
  }
  return Coord2{80 - (ry - kPhiO) * kRadToDeg * 5 / kCos30, 60 + (ry - phi) * kRadToDeg * 15 / kSin30};
}

OpResult<Coord2> CalCOFI::inv(Coord2 xy) const {
  // The factors are minus 1/5 and minus 1/15 of a degree in radians, undoing the forward's 5 and
  // 15. For x = 70, ry is 34.15 + 2 * 0.866 = 35.88 degrees. phi needs ry, and the longitude needs
  // both.
  double ry = ((xy.x - 80) * (-0.003490658503988659)) * kCos30 + kPhiO;
  double phi = ((xy.y - 60) * (-0.0011635528346628863)) * kSin30 + ry;
  double d1, d2;
  if (is_sphere) {
    double a = log_tan(ry), b = log_tan(phi);
    d1 = a - b;
    d2 = b - kMO;
  } else {
    double t0 = std::log(engine::tsfn(kPhiO, kSinPhiO, e));
    double t1 = std::log(engine::tsfn(ry, std::sin(ry), e));
    double t2 = std::log(engine::tsfn(phi, std::sin(phi), e));
    d1 = t2 - t1;
    d2 = t0 - t2;
  }
  return Coord2{kLamO - (d1 / kCosSin30 + d2 * kTan30), phi};
}

engine::OperationSetup calcofi_setup(const engine::ProjectionContext& ctx) {
  engine::OperationSetup setup = boxed(CalCOFI{ctx.ellipsoid.e, ctx.ellipsoid.es == 0});
  // The formulas already contain the origin's longitude and the offsets 80 and 60, so the general
  // values are overwritten, after boxed has created the setup.
  setup.lam0 = 0;
  setup.x0 = 0;
  setup.y0 = 0;
  setup.right = engine::IoUnits::Projected;
  setup.over = true;
  return setup;
}

}  // namespace meridra::projections
