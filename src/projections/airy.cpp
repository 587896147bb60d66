/*
 * Projects the sphere with Airy's azimuthal formula, whose scale factor k depends on the distance
 * from the centre and on the constant cb. airy_setup derives cb from lat_b and the aspect from
 * phi0; fwd then uses the cosine of the distance for equatorial and oblique aspects and half the
 * distance for polar ones.
 */
#include "projections/airy.hpp"

#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {
constexpr double kEps = 1e-10;
}

std::string Airy::fmt() const {
  return engine::DebugText("Airy")
      .field("p_halfpi", p_halfpi)
      .field("sinph0", sinph0)
      .field("cosph0", cosph0)
      .field("cb", cb)
      .raw("mode", azimuthal_mode_name(mode))
      .field("no_cut", no_cut)
      .str();
}

OpResult<Coord2> Airy::fwd(Coord2 lp) const {
  const double lam = lp.x, phi = lp.y;
  double sinlam = std::sin(lam), coslam = std::cos(lam);
  if (mode == AzimuthalMode::Equit || mode == AzimuthalMode::Obliq) {
    double sinphi = std::sin(phi), cosphi = std::cos(phi);
    double cosz = cosphi * coslam;
    if (mode == AzimuthalMode::Obliq) cosz = sinph0 * sinphi + cosph0 * cosz;
    if (!no_cut && cosz < -kEps) return outside_domain();
    double s = 1 - cosz;
    double k;
    if (std::fabs(s) > kEps) {
      double t = 0.5 * (1 + cosz);
      if (t == 0) return outside_domain();
      k = -std::log(t) / s - cb / t;
    } else {
      // This is the limit at the centre: with t = 1 - s/2, -log(t) / s tends to 0.5 and t to 1.
      k = 0.5 - cb;
    }
    double y = mode == AzimuthalMode::Obliq ? k * (cosph0 * sinphi - sinph0 * cosphi * coslam) : k * sinphi;
    return Coord2{k * cosphi * sinlam, y};
  }
  double d = std::fabs(p_halfpi - phi);
  if (!no_cut && d - kEps > kHalfPi) return outside_domain();
  // From here d is half the distance from the pole, and k below is the plane radius itself, with
  // sin z already included.
  d *= 0.5;
  if (!(d > kEps)) return Coord2{0, 0};
  double t = std::tan(d);
  double k = -2 * (std::log(std::cos(d)) / t + t * cb);
  return Coord2{k * sinlam, mode == AzimuthalMode::SPole ? k * coslam : -k * coslam};
}

OpResult<engine::OperationSetup> airy_setup(const engine::ProjectionContext& ctx) {
  Airy a;
  a.no_cut = ctx.params.get_bool("no_cut");
  auto lat_b = ctx.params.get_angle("lat_b");
  double beta = lat_b ? 0.5 * (kHalfPi - *lat_b) : kQuarterPi;
  // cot^2(beta) * log(cos(beta)) tends to -0.5 as beta goes to 0, where cot overflows. Without
  // lat_b, beta is pi/4 and cb is about -0.3466.
  if (std::fabs(beta) < kEps) {
    a.cb = -0.5;
  } else {
    double cot = 1 / std::tan(beta);
    a.cb = cot * cot * std::log(std::cos(beta));
  }
  const double phi0 = ctx.phi0;
  if (std::fabs(std::fabs(phi0) - kHalfPi) < kEps) {
    a.mode = phi0 < 0 ? AzimuthalMode::SPole : AzimuthalMode::NPole;
    a.p_halfpi = phi0 < 0 ? -kHalfPi : kHalfPi;
  } else if (std::fabs(phi0) < kEps) {
    a.mode = AzimuthalMode::Equit;
  } else {
    a.mode = AzimuthalMode::Obliq;
    a.sinph0 = std::sin(phi0);
    a.cosph0 = std::cos(phi0);
  }
  return boxed(a);
}

}  // namespace meridra::projections
