/*
 * Drops the depth of each point for fwd, which refuses the far side and then applies the alpha
 * turn and k0; inv takes those two off first and picks an inverse by shape and aspect. ortho_new
 * chooses the aspect from phi0 and stores the sines, cosines and ellipsoid terms the other methods
 * read. The sphere and the polar and equatorial ellipsoid invert in closed form, while the oblique
 * ellipsoid needs Newton steps that start from the spherical inverse.
 */
#include "projections/ortho.hpp"

#include <cmath>

namespace meridra::projections {
namespace {

constexpr double kEps = 1e-10;
constexpr double kEllipseTol = 1.00000000001;  // 1 + 1e-11
constexpr double kNewtonTol = 1e-12;
constexpr int kNewtonIterations = 20;

}  // namespace

std::string Ortho::fmt() const {
  engine::DebugText t("Ortho");
  t.raw("mode", azimuthal_mode_name(mode)).field("spherical", spherical).field("sinph0", sinph0);
  t.field("cosph0", cosph0).field("nu0", nu0).field("y_shift", y_shift).field("y_scale", y_scale);
  t.field("sinalpha", sinalpha).field("cosalpha", cosalpha).field("k0", k0).field("es", es);
  t.field("one_es", one_es).field("a", a).field("b", b).field("phi0", phi0);
  return t.str();
}

engine::OpResult<Xy> Ortho::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double sinphi = std::sin(phi);
  const double cosphi = std::cos(phi);
  const double coslam = std::cos(lam);
  double x0 = 0;
  double y0 = 0;
  if (spherical) {
    x0 = cosphi * std::sin(lam);
    switch (mode) {
      case AzimuthalMode::NPole:
      case AzimuthalMode::SPole:
        // The radius cos(phi) is the same in both hemispheres, so the far one must be refused
        // here: in the north polar aspect a phi below about -kEps fails.
        if (std::fabs(phi - phi0) - kEps > kHalfPi) return outside_domain();
        y0 = mode == AzimuthalMode::NPole ? -cosphi * coslam : cosphi * coslam;
        break;
      case AzimuthalMode::Equit:
        if (cosphi * coslam < -kEps) return outside_domain();
        y0 = sinphi;
        break;
      case AzimuthalMode::Obliq:
        if (sinph0 * sinphi + cosph0 * cosphi * coslam < -kEps) return outside_domain();
        y0 = cosph0 * sinphi - sinph0 * cosphi * coslam;
        break;
    }
  } else {
    // Dot product of the surface normals at the point and at the centre; negative means the far
    // side. It holds for every aspect, so the ellipsoid needs no switch.
    if (sinph0 * sinphi + cosph0 * cosphi * coslam < -kEps) return outside_domain();
    const double nu = 1 / std::sqrt(1 - es * sinphi * sinphi);
    x0 = nu * cosphi * std::sin(lam);
    // The es term corrects the height above the equator, nu * (1 - es) * sinphi, and adds the
    // constant that puts the projection centre at y = 0.
    y0 = nu * (sinphi * cosph0 - cosphi * sinph0 * coslam) + es * (nu0 * sinph0 - nu * sinphi) * cosph0;
  }
  return Xy{k0 * (x0 * cosalpha - y0 * sinalpha), k0 * (x0 * sinalpha + y0 * cosalpha)};
}

engine::OpResult<Xy> Ortho::spherical_inv(double x, double y) const {
  const double rh = std::hypot(x, y);
  double sinc = rh;
  if (rh > 1) {
    // Rounding can push a rim point just past 1; an excess up to kEps counts as the rim, which
    // keeps the square root below real.
    if (rh - 1 > kEps) return outside_domain();
    sinc = 1;
  }
  // The centre has no direction and the oblique formulas divide by rh, so it is answered directly.
  if (std::fabs(rh) <= kEps) return Xy{0.0, phi0};
  const double cosc = std::sqrt(1 - sinc * sinc);
  switch (mode) {
    case AzimuthalMode::NPole: return Xy{std::atan2(x, -y), std::acos(sinc)};
    case AzimuthalMode::SPole: return Xy{std::atan2(x, y), -std::acos(sinc)};
    case AzimuthalMode::Equit:
    case AzimuthalMode::Obliq: break;
  }
  double p = 0;
  double xp = 0;
  double yp = 0;
  if (mode == AzimuthalMode::Equit) {
    // With x = 0.5 and y = 0: rh = 0.5, cosc = 0.866, xp = 0.25, yp = 0.433, so lam = atan2(0.25,
    // 0.433) = 30 degrees, whose sine is 0.5 again.
    p = y * sinc / rh;
    xp = x * sinc;
    yp = cosc * rh;
  } else {
    p = cosc * sinph0 + y * sinc * cosph0 / rh;
    yp = (cosc - sinph0 * p) * rh;
    xp = x * sinc * cosph0;
  }
  const double phi = std::fabs(p) >= 1 ? (p < 0 ? -kHalfPi : kHalfPi) : std::asin(p);
  double lam = 0;
  // For a negative zero yp, atan2(0, yp) would return pi; the zero case goes by the sign of xp
  // instead and gives 0 when both vanish.
  if (yp != 0) {
    lam = std::atan2(xp, yp);
  } else if (xp != 0) {
    lam = xp < 0 ? -kHalfPi : kHalfPi;
  }
  return Xy{lam, phi};
}

engine::OpResult<Xy> Ortho::ellipsoidal_oblique_inv(double x, double y) const {
  const double yr = (y - y_shift) / y_scale;
  if (x * x + yr * yr > kEllipseTol) return outside_domain();
  // The pair is already unrotated and unscaled: turning it again would start the iteration up to twice
  // the azimuth away, from where it can settle on the far-side point of the same (x, y).
  MERIDRA_TRY(Xy guess, spherical_inv(x, yr));
  double lam = guess.x;
  double phi = guess.y;
  // Newton steps on the ellipsoidal forward from the spherical guess.
  for (int i = 0; i < kNewtonIterations; ++i) {
    const double sinphi = std::sin(phi);
    const double cosphi = std::cos(phi);
    const double sinlam = std::sin(lam);
    const double coslam = std::cos(lam);
    const double w = 1 - es * sinphi * sinphi;
    const double nu = 1 / std::sqrt(w);
    const double xn = nu * cosphi * sinlam;
    const double yn = nu * (sinphi * cosph0 - cosphi * sinph0 * coslam) + es * (nu0 * sinph0 - nu * sinphi) * cosph0;
    const double rho = (1 - es) * nu / w;
    // Partial derivatives of xn and yn, first by phi and then by lam; rho is the meridian radius
    // of curvature.
    const double j11 = -rho * sinphi * sinlam;
    const double j12 = nu * cosphi * coslam;
    const double j21 = rho * (cosphi * cosph0 + sinphi * sinph0 * coslam);
    const double j22 = nu * sinph0 * cosphi * sinlam;
    const double d = j11 * j22 - j12 * j21;
    const double dx = x - xn;
    const double dy = y - yn;
    const double dphi = (j22 * dx - j12 * dy) / d;
    const double dlam = (j11 * dy - j21 * dx) / d;
    phi += dphi;
    // A step over the pole comes back down the opposite meridian: phi = 95 degrees becomes 85 and
    // the longitude turns by 180.
    if (phi > kHalfPi) {
      phi = kPi - phi;
      lam = engine::wrap_longitude(lam + kPi);
    } else if (phi < -kHalfPi) {
      phi = -kPi - phi;
      lam = engine::wrap_longitude(lam + kPi);
    }
    lam += dlam;
    if (std::fabs(dphi) < kNewtonTol && std::fabs(dlam) < kNewtonTol) return Xy{lam, phi};
  }
  return outside_domain();
}

engine::OpResult<Xy> Ortho::inv(Xy xy) const {
  const double x = (xy.x * cosalpha + xy.y * sinalpha) / k0;
  const double y = (xy.y * cosalpha - xy.x * sinalpha) / k0;
  if (spherical) return spherical_inv(x, y);
  switch (mode) {
    case AzimuthalMode::NPole:
    case AzimuthalMode::SPole: {
      const double r2 = x * x + y * y;
      double phi = 0;
      if (r2 >= 0.999999999999999) {
        if (r2 - 1 > kEps) return outside_domain();
      } else {
        // Solves r2 = cos^2 / (1 - es * sin^2) for the cosine of the latitude.
        phi = std::acos(std::sqrt(r2 * one_es / (1 - es * r2)));
      }
      if (mode == AzimuthalMode::NPole) return Xy{std::atan2(x, -y), phi};
      return Xy{std::atan2(x, y), -phi};
    }
    case AzimuthalMode::Equit: {
      const double yb = y * a / b;
      if (x * x + yb * yb > kEllipseTol) return outside_domain();
      // s2 is sin^2 of the latitude, solved from y = (1 - es) * sin / sqrt(1 - es * sin^2); y == 0
      // is split off because the formula divides by it.
      const double s2 = y == 0 ? 0 : 1 / (((1 - es) / y) * ((1 - es) / y) + es);
      // At a pole 1 - s2 vanishes and the formula for sl would divide by it; the longitude is
      // arbitrary there and given as 0.
      if (s2 > 0.99999999999) return Xy{0.0, y > 0 ? kHalfPi : -kHalfPi};
      const double phi = y > 0 ? std::asin(std::sqrt(s2)) : -std::asin(std::sqrt(s2));
      const double sl = x * std::sqrt((1 - es * s2) / (1 - s2));
      const double lam = std::fabs(sl) - 1 > -1e-15 ? (x > 0 ? kHalfPi : -kHalfPi) : std::asin(sl);
      return Xy{lam, phi};
    }
    case AzimuthalMode::Obliq: return ellipsoidal_oblique_inv(x, y);
  }
  return outside_domain();
}

engine::OpResult<engine::OperationSetup> ortho_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phi0 = ctx.phi0;
  const double alpha = ctx.params.get_angle("alpha").value_or(0.0);
  Ortho o;
  if (std::fabs(std::fabs(phi0) - kHalfPi) <= kEps) {
    o.mode = phi0 < 0 ? AzimuthalMode::SPole : AzimuthalMode::NPole;
  } else {
    o.mode = std::fabs(phi0) > kEps ? AzimuthalMode::Obliq : AzimuthalMode::Equit;
  }
  o.spherical = ell.es == 0;
  o.sinph0 = std::sin(phi0);
  o.cosph0 = std::cos(phi0);
  o.nu0 = 1 / std::sqrt(1 - ell.es * o.sinph0 * o.sinph0);
  o.y_shift = ell.es * o.nu0 * o.sinph0 * o.cosph0;
  o.y_scale = 1 / std::sqrt(1 - ell.es * o.cosph0 * o.cosph0);
  o.sinalpha = std::sin(alpha);
  o.cosalpha = std::cos(alpha);
  o.k0 = ctx.k0;
  o.es = ell.es;
  o.one_es = ell.one_es;
  o.a = ell.a;
  o.b = ell.b;
  o.phi0 = phi0;
  return boxed(o);
}

}  // namespace meridra::projections
