/*
 * Maps the sphere to an equal-area cylinder wrapped around an oblique great circle, and back. The
 * setup finds the pole of that circle from a centre and azimuth or from two points, then stores
 * the sine and cosine of its latitude with a pair of reciprocal scales. Both directions expect
 * longitudes counted from a quarter turn east of the pole, which the setup arranges through lam0.
 */
#include "projections/ocea.hpp"

#include <algorithm>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

std::string Ocea::fmt() const {
  return engine::DebugText("Ocea")
      .field("rok", rok)
      .field("rtk", rtk)
      .field("sinphi", sinphi)
      .field("cosphi", cosphi)
      .str();
}

OpResult<Coord2> Ocea::fwd(Coord2 lp) const {
  double c = std::cos(lp.x);
  // c divides the next expression; at a longitude of 90 degrees its computed value is about 6e-17,
  // so the point is refused.
  if (std::fabs(c) < 2.220446049250313e-16) return outside_domain();
  double t = std::atan((std::tan(lp.y) * cosphi + sinphi * std::sin(lp.x)) / c);
  // atan covers half a turn; adding pi places points with negative cosine on the other half.
  if (c < 0) t += kPi;
  return Coord2{rtk * t, rok * (sinphi * std::sin(lp.y) - cosphi * std::cos(lp.y) * std::sin(lp.x))};
}

OpResult<Coord2> Ocea::inv(Coord2 xy) const {
  double yy = xy.y / rok, xx = xy.x / rtk;
  // Clamped so that a northing slightly beyond the edge gives 0 rather than the root of a negative
  // number; the test on s then decides whether a latitude exists.
  double t = std::sqrt(std::max(1 - yy * yy, 0.0));
  double s = cosphi * t * std::sin(xx) + yy * sinphi;
  if (std::fabs(s) > 1) return outside_domain();
  return Coord2{std::atan2(std::sin(xx) * sinphi * t - yy * cosphi, t * std::cos(xx)), std::asin(s)};
}

OpResult<engine::OperationSetup> ocea_setup(const engine::ProjectionContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  double lamp, phip;
  if (p.has("alpha")) {
    // The pole 90 degrees from the centre line through (lonc, lat_0) with azimuth alpha.
    double al = kPi + p.get_angle("alpha").value_or(0.0);
    double lonc = p.get_angle("lonc").value_or(0.0);
    lamp = std::atan2(-std::cos(al), -std::sin(ctx.phi0) * std::sin(al));
    double s = std::cos(ctx.phi0) * std::sin(al);
    // The negated form also catches NaN.
    if (!(std::fabs(s) <= 1)) return outside_domain();
    phip = std::asin(s);
    lamp += lonc;
  } else {
    // The pole of the great circle through two points.
    auto lat1 = p.get_angle("lat_1");
    if (!lat1) return op_error(engine::OpErrorKind::MissingParam);
    auto lat2 = p.get_angle("lat_2");
    if (!lat2) return op_error(engine::OpErrorKind::MissingParam);
    double phi1 = *lat1, phi2 = *lat2;
    double lam1 = p.get_angle("lon_1").value_or(0.0), lam2 = p.get_angle("lon_2").value_or(0.0);
    lamp =
        std::atan2(std::cos(phi1) * std::sin(phi2) * std::cos(lam1) - std::sin(phi1) * std::cos(phi2) * std::cos(lam2),
                   std::sin(phi1) * std::cos(phi2) * std::sin(lam2) - std::cos(phi1) * std::sin(phi2) * std::sin(lam1));
    if (std::fabs(kHalfPi + lam1) < 1e-10) lamp = -lamp;
    double cl = std::cos(lamp - lam1);
    double tphi1 = std::tan(phi1);
    // With the first point on the equator the quotient has no finite value, so the pole's latitude
    // is set to 90 degrees north or south by the sign of cl.
    if (std::fabs(tphi1) < 1e-10) {
      phip = cl >= 0 ? -kHalfPi : kHalfPi;
    } else {
      phip = std::atan(-cl / tphi1);
    }
  }
  // Initialised by position: the northing scale 1/k0 comes before the easting scale k0. Their
  // product is 1, which preserves area: k0 = 2 doubles eastings and halves northings.
  engine::OperationSetup setup = boxed(Ocea{1 / ctx.k0, ctx.k0, std::sin(phip), std::cos(phip)});
  setup.lam0 = lamp + kHalfPi;
  return setup;
}

}  // namespace meridra::projections
