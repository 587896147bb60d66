/*
 * Projects points so that the distance from the centre becomes a tangent on the sphere, or the
 * ratio m12/M12 on the ellipsoid. The setup chooses between the two by eccentricity and, for the
 * sphere, fixes the aspect and the centre's sine and cosine that the closed formulas then read.
 * The ellipsoidal forward solves one geodesic problem, while its inverse iterates along a geodesic
 * leaving the centre. Longitudes are relative to the centre.
 */
#include "projections/gnom.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/geodesic/geodesic_line.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {
// Serves as the smallest accepted cosine from the centre, the radius taken as the centre itself,
// and the tolerance in radians for calling phi0 polar or equatorial.
constexpr double kEps = 1e-10;
using engine::kDegToRad;
}  // namespace

std::string Gnom::fmt() const {
  return engine::DebugText("Gnom")
      .raw("mode", azimuthal_mode_name(mode))
      .field("sinph0", sinph0)
      .field("cosph0", cosph0)
      .field("phi0", phi0)
      .str();
}

// d is the cosine of the angular distance from the centre and n the northward component, so
// dividing by d yields a tangent. A point 60 degrees away has d = 0.5 and lands at radius 1.732.
OpResult<Coord2> Gnom::fwd(Coord2 lp) const {
  double sinphi = std::sin(lp.y), cosphi = std::cos(lp.y), coslam = std::cos(lp.x);
  double d, n;
  switch (mode) {
    case AzimuthalMode::NPole: d = sinphi; n = -cosphi * coslam; break;
    case AzimuthalMode::SPole: d = -sinphi; n = cosphi * coslam; break;
    case AzimuthalMode::Equit: d = cosphi * coslam; n = sinphi; break;
    default:
      d = sinph0 * sinphi + cosph0 * cosphi * coslam;
      n = cosph0 * sinphi - sinph0 * cosphi * coslam;
      break;
  }
  if (d <= kEps) return outside_domain();  // on or beyond the horizon of the centre
  double k = 1 / d;
  return Coord2{k * cosphi * std::sin(lp.x), k * n};
}

OpResult<Coord2> Gnom::inv(Coord2 xy) const {
  double rho = std::hypot(xy.x, xy.y);
  double sinz = std::sin(std::atan(rho));
  double cosz = std::sqrt(1 - sinz * sinz);
  // The branches below divide by rho or lose the direction at the centre, so it returns phi0 with
  // longitude 0.
  if (std::fabs(rho) <= kEps) return Coord2{0, phi0};
  double phi, xp = xy.x, yp = xy.y;
  // Rounding can carry the sine slightly past 1, where asin would return NaN.
  auto asin_clamped = [](double t) { return std::fabs(t) >= 1 ? std::copysign(kHalfPi, t) : std::asin(t); };
  switch (mode) {
    case AzimuthalMode::Obliq:
      phi = asin_clamped(cosz * sinph0 + xy.y * sinz * cosph0 / rho);
      xp = xy.x * sinz * cosph0;
      yp = (cosz - sinph0 * std::sin(phi)) * rho;
      break;
    case AzimuthalMode::Equit:
      phi = asin_clamped(xy.y * sinz / rho);
      xp = xy.x * sinz;
      yp = cosz * rho;
      break;
    // The polar aspects need only the distance: rho = 1 is 45 degrees from the pole, so phi is -45
    // degrees here and 45 in the north. Only the north flips y, mirroring the sign of n in fwd.
    case AzimuthalMode::SPole: phi = std::atan(rho) - kHalfPi; break;
    default:
      phi = kHalfPi - std::atan(rho);
      yp = -xy.y;
      break;
  }
  return Coord2{std::atan2(xp, yp), phi};
}

std::string GnomEllipsoidal::fmt() const {
  return engine::DebugText("GnomEllipsoidal").raw("g", g.debug_text()).field("lat0_deg", lat0_deg).str();
}

OpResult<Coord2> GnomEllipsoidal::fwd(Coord2 lp) const {
  engine::GeodesicGenInverse r = g.gen_inverse(lat0_deg, 0, lp.y / kDegToRad, lp.x / kDegToRad);
  // Beyond the conjugate point of the centre the geodesic scale turns negative: past the horizon.
  if (r.M12 <= 0) return outside_domain();
  // On a sphere m12 and M12 are the sine and cosine of the distance, so this is again the tangent.
  double rho = r.m12 / r.M12;
  double az = r.azi1 * kDegToRad;
  return Coord2{rho * std::sin(az), rho * std::cos(az)};
}

OpResult<Coord2> GnomEllipsoidal::inv(Coord2 xy) const {
  double azi0 = std::atan2(xy.x, xy.y) / kDegToRad;
  double rho = std::hypot(xy.x, xy.y);
  // The starting distance is exact for a sphere of radius 1, which leaves Newton only the
  // flattening to correct.
  double s = std::atan(rho);
  const bool little = rho <= 1;
  // From here on rho holds M12/m12 for far points, so 2 becomes 0.5 and the target stays within 1.
  if (!little) rho = 1 / rho;
  engine::GeodesicLine line = g.line(lat0_deg, 0, azi0, 14735);
  constexpr double kTol = 1.4901161193847657e-10;  // 0.01 sqrt(2^-52)
  bool stop = false;
  for (int i = 0; i < 10; ++i) {
    engine::GeodesicPosition p = line.gen_position(0, s);
    if (stop) return Coord2{p.lon2 * kDegToRad, p.lat2 * kDegToRad};
    // Newton on the ratio m12/M12 (or its reciprocal for far points).
    double ds = little ? (p.m12 - rho * p.M12) * p.M12 : (rho * p.m12 - p.M12) * p.m12;
    s -= ds;
    // A small step has already been applied to s, so the next turn evaluates the position there
    // and returns it. The tenth turn has no successor and returns its own position.
    stop = !(std::fabs(ds) >= kTol);
    if (stop && i == 9) return Coord2{p.lon2 * kDegToRad, p.lat2 * kDegToRad};
  }
  return outside_domain();
}

OpResult<engine::OperationSetup> gnom_setup(const engine::ProjectionContext& ctx) {
  const double phi0 = ctx.phi0;
  if (!(ctx.ellipsoid.es == 0)) return boxed(GnomEllipsoidal{engine::Geodesic(1, ctx.ellipsoid.f), phi0 / kDegToRad});
  Gnom g;
  g.sinph0 = std::sin(phi0);
  g.cosph0 = std::cos(phi0);
  g.phi0 = phi0;
  // Near a pole or the equator the mode's shorter formulas ignore sinph0 and cosph0, which is why
  // the match must be this tight.
  if (std::fabs(std::fabs(phi0) - kHalfPi) < kEps) {
    g.mode = phi0 < 0 ? AzimuthalMode::SPole : AzimuthalMode::NPole;
  } else if (std::fabs(phi0) < kEps) {
    g.mode = AzimuthalMode::Equit;
  } else {
    g.mode = AzimuthalMode::Obliq;
  }
  return boxed(g);
}

}  // namespace meridra::projections
