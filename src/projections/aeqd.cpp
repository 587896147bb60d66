/*
 * Converts between longitude and latitude and the azimuthal equidistant plane. aeqd_setup picks
 * the aspect from phi0, prepares the meridian series and the geodesic solver, and fills m1 or mp
 * for the branch that reads it. fwd and inv use the spherical formulas when spherical is set and
 * otherwise pass to the ellipsoidal pair, which tests guam before the aspect. Plane lengths are in
 * units of the semi-major axis.
 */
#include "projections/aeqd.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {
constexpr double kEps = 1e-10;
constexpr double kTol = 1e-14;
using engine::kDegToRad;
}  // namespace

std::string Aeqd::fmt() const {
  return engine::DebugText("Aeqd")
      .raw("mode", azimuthal_mode_name(mode))
      .field("spherical", spherical)
      .field("guam", guam)
      .field("sinph0", sinph0)
      .field("cosph0", cosph0)
      .field("phi0", phi0)
      .raw("en", en.fmt())
      .field("m1", m1)
      .field("mp", mp)
      .field("e", e)
      .field("es", es)
      .raw("g", g.debug_text())
      .str();
}

OpResult<Coord2> Aeqd::fwd(Coord2 lp) const {
  if (!spherical) return fwd_ellipsoidal(lp);
  const double lam = lp.x, phi = lp.y;
  double sinphi = std::sin(phi), cosphi = std::cos(phi), coslam = std::cos(lam);
  if (mode == AzimuthalMode::NPole || mode == AzimuthalMode::SPole) {
    // Flipping the sign of phi for the north aspect lets both poles share rho = pi/2 + p: in the
    // north aspect phi = pi/6 gives p = -pi/6 and rho = pi/3. The opposite pole would spread over
    // a circle of radius pi, so it is refused.
    double p = mode == AzimuthalMode::NPole ? -phi : phi;
    double c = mode == AzimuthalMode::NPole ? -coslam : coslam;
    if (std::fabs(p - kHalfPi) < kEps) return outside_domain();  // the antipode of the centre
    double rho = kHalfPi + p;
    return Coord2{rho * std::sin(lam), rho * c};
  }
  double cosz = mode == AzimuthalMode::Equit ? cosphi * coslam : sinph0 * sinphi + cosph0 * cosphi * coslam;
  // Near the centre acos loses digits and z / sin(z) tends to 0 / 0. As 1 - cosz is about z^2 / 2,
  // the tolerance catches z below about 1.4e-7, and the geodesic solver, built with zero
  // flattening on a sphere, takes over.
  if (std::fabs(std::fabs(cosz) - 1) < kTol) {
    if (cosz < 0) return outside_domain();
    return fwd_geodesic(lp);  // at the centre, up to rounding
  }
  double z = std::acos(cosz);
  double k = z / std::sin(z);
  double y = mode == AzimuthalMode::Equit ? k * sinphi : k * (cosph0 * sinphi - sinph0 * cosphi * coslam);
  return Coord2{k * cosphi * std::sin(lam), y};
}

OpResult<Coord2> Aeqd::fwd_ellipsoidal(Coord2 lp) const {
  const double lam = lp.x, phi = lp.y;
  double sinphi = std::sin(phi), cosphi = std::cos(phi);
  if (guam) {
    double t = 1 / std::sqrt(1 - es * sinphi * sinphi);
    return Coord2{lam * cosphi * t, engine::mlfn(phi, sinphi, cosphi, en) - m1 + 0.5 * lam * lam * cosphi * sinphi * t};
  }
  if (mode == AzimuthalMode::NPole || mode == AzimuthalMode::SPole) {
    // mp is negative at the south pole, so the absolute value is what makes the radius positive in
    // both aspects.
    double rho = std::fabs(mp - engine::mlfn(phi, sinphi, cosphi, en));
    double c = std::cos(lam);
    return Coord2{rho * std::sin(lam), mode == AzimuthalMode::NPole ? -rho * c : rho * c};
  }
  return fwd_geodesic(lp);
}

OpResult<Coord2> Aeqd::fwd_geodesic(Coord2 lp) const {
  const double lam = lp.x, phi = lp.y;
  if (std::fabs(lam) < kEps && std::fabs(phi - phi0) < kEps) return Coord2{0, 0};
  // The solver takes degrees, with the centre at longitude 0. Azimuths run clockwise from north,
  // so x takes the sine and y the cosine.
  engine::GeodesicInverse r = g.inverse(phi0 / kDegToRad, 0, phi / kDegToRad, lam / kDegToRad);
  double az = r.azi1 * kDegToRad;
  return Coord2{r.s12 * std::sin(az), r.s12 * std::cos(az)};
}

OpResult<Coord2> Aeqd::inv(Coord2 xy) const {
  if (!spherical) return inv_ellipsoidal(xy);
  double rho = std::hypot(xy.x, xy.y);
  if (rho > kPi) {
    // An overshoot of up to 1e-10 counts as rounding and is pulled back to the antipode's radius.
    if (rho - kEps > kPi) return outside_domain();
    rho = kPi;
  } else if (rho < kEps) {
    return Coord2{0, phi0};
  }
  if (mode == AzimuthalMode::NPole) return Coord2{std::atan2(xy.x, -xy.y), kHalfPi - rho};
  if (mode == AzimuthalMode::SPole) return Coord2{std::atan2(xy.x, xy.y), rho - kHalfPi};
  double sinz = std::sin(rho), cosz = std::cos(rho);
  double phi, xp, yp;
  if (mode == AzimuthalMode::Equit) {
    phi = engine::aasin(xy.y * sinz / rho);
    xp = xy.x * sinz;
    yp = cosz * rho;
  } else {
    phi = engine::aasin(cosz * sinph0 + xy.y * sinz * cosph0 / rho);
    // xp and yp both carry the factor rho, which is positive here and leaves the angle from atan2
    // unchanged.
    yp = (cosz - sinph0 * std::sin(phi)) * rho;
    xp = xy.x * sinz * cosph0;
  }
  return Coord2{yp == 0 ? 0.0 : std::atan2(xp, yp), phi};
}

OpResult<Coord2> Aeqd::inv_ellipsoidal(Coord2 xy) const {
  if (guam) {
    double phi = phi0, t = 0;
    // phi stands on both sides of the equation, so three fixed-point passes refine it from phi0,
    // with no convergence test. This t is the reciprocal of the forward's, hence the product in
    // the longitude.
    for (int i = 0; i < 3; ++i) {
      double s = e * std::sin(phi);
      t = std::sqrt(1 - s * s);
      phi = engine::inv_mlfn(m1 + xy.y - 0.5 * xy.x * xy.x * std::tan(phi) * t, en);
    }
    return Coord2{xy.x * t / std::cos(phi), phi};
  }
  double rho = std::hypot(xy.x, xy.y);
  if (rho < kEps) return Coord2{0, phi0};
  if (mode == AzimuthalMode::NPole) return Coord2{std::atan2(xy.x, -xy.y), engine::inv_mlfn(mp - rho, en)};
  if (mode == AzimuthalMode::SPole) return Coord2{std::atan2(xy.x, xy.y), engine::inv_mlfn(mp + rho, en)};
  engine::GeodesicDirect d = g.direct(phi0 / kDegToRad, 0, std::atan2(xy.x, xy.y) / kDegToRad, rho);
  return Coord2{d.lon2 * kDegToRad, d.lat2 * kDegToRad};
}

OpResult<engine::OperationSetup> aeqd_setup(const engine::ProjectionContext& ctx) {
  const double phi0 = ctx.phi0;
  if (std::fabs(phi0) > kHalfPi) return illegal_value();
  Aeqd a;
  a.g = engine::Geodesic(1, ctx.ellipsoid.f);
  a.phi0 = phi0;
  if (std::fabs(std::fabs(phi0) - kHalfPi) < kEps) {
    a.mode = phi0 < 0 ? AzimuthalMode::SPole : AzimuthalMode::NPole;
    a.sinph0 = phi0 < 0 ? -1 : 1;
    a.cosph0 = 0;
  } else if (std::fabs(phi0) < kEps) {
    a.mode = AzimuthalMode::Equit;
    a.sinph0 = 0;
    a.cosph0 = 1;
  } else {
    a.mode = AzimuthalMode::Obliq;
    a.sinph0 = std::sin(phi0);
    a.cosph0 = std::cos(phi0);
  }
  a.guam = ctx.params.get_bool("guam");
  MERIDRA_TRY(a.en, engine::enfn(ctx.ellipsoid.n));
  // A sphere is tested first, so guam changes nothing there. The mlfn calls read en, which must be
  // filled before them.
  if (ctx.ellipsoid.es == 0) {
    a.spherical = true;
  } else if (a.guam) {
    a.m1 = engine::mlfn(phi0, a.sinph0, a.cosph0, a.en);
  } else if (a.mode == AzimuthalMode::NPole) {
    a.mp = engine::mlfn(kHalfPi, 1, 0, a.en);
  } else if (a.mode == AzimuthalMode::SPole) {
    a.mp = engine::mlfn(-kHalfPi, -1, 0, a.en);
  }
  a.e = ctx.ellipsoid.e;
  a.es = ctx.ellipsoid.es;
  return boxed(std::move(a));
}

}  // namespace meridra::projections
