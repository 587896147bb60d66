/*
 * Projects points of the globe as seen from a finite height and back, either onto a perspective
 * image plane or into scanning angles. The constructors check the height and express lengths in
 * units of the semi-major axis, so the projection code works on a globe of equatorial radius 1.
 * nsper_new and tpers_new share one helper for the untilted view, and tpers_new then adds the tilt
 * terms. Forward calls fail for points hidden behind the limb, and inverse calls fail for image
 * points whose line of sight misses the globe.
 */
#include "projections/nsper.hpp"

#include <cmath>

namespace meridra::projections {
namespace {

// Image radius below which inv returns the centre instead of dividing by it.
constexpr double kEps = 1e-10;
constexpr double kMaxHeight = 1e10;  // in units of a

// The untilted perspective of height "h"; kind IllegalArgValue for a missing height or one outside (0, 1e10 a].
engine::OpResult<Nsper> perspective(const engine::ProjectionContext& ctx) {
  const auto height = ctx.params.get_f64("h");
  if (!height) return illegal_value();
  Nsper s;
  s.phi0 = ctx.phi0;
  s.mode = azimuthal_mode(ctx.phi0);
  if (s.mode == AzimuthalMode::Obliq) {
    s.sinph0 = std::sin(ctx.phi0);
    s.cosph0 = std::cos(ctx.phi0);
  }
  s.pn1 = *height / ctx.ellipsoid.a;
  // Written as a negated comparison so that a NaN height is rejected too.
  if (!(s.pn1 > 0) || s.pn1 > kMaxHeight) return illegal_value();
  // With a height equal to a: pn1 = 1, p = 2, rp = 0.5, h = 1 and pfact = 3, so the horizon lies
  // 60 degrees from the centre, where the cosine falls to 0.5.
  s.p = 1 + s.pn1;
  s.rp = 1 / s.p;
  s.h = 1 / s.pn1;
  s.pfact = (s.p + 1) * s.h;
  return s;
}

}  // namespace

std::string Nsper::fmt() const {
  engine::DebugText t("Nsper");
  t.field("sinph0", sinph0).field("cosph0", cosph0).field("p", p).field("rp", rp).field("pn1", pn1);
  t.field("pfact", pfact).field("h", h).field("cg", cg).field("sg", sg).field("sw", sw).field("cw", cw);
  t.raw("mode", azimuthal_mode_name(mode)).field("tilt", tilt).field("phi0", phi0);
  return t.str();
}

engine::OpResult<Xy> Nsper::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double sinphi = std::sin(phi);
  const double cosphi = std::cos(phi);
  const double coslam = std::cos(lam);
  // v is the cosine of the angular distance from the projection centre; u is the image-plane y
  // component of the point before the perspective scaling.
  double v = 0;
  double u = 0;
  switch (mode) {
    case AzimuthalMode::NPole:
      v = sinphi;
      u = -cosphi * coslam;
      break;
    case AzimuthalMode::SPole:
      v = -sinphi;
      u = cosphi * coslam;
      break;
    case AzimuthalMode::Equit:
      v = cosphi * coslam;
      u = sinphi;
      break;
    case AzimuthalMode::Obliq:
      v = sinph0 * sinphi + cosph0 * cosphi * coslam;
      u = cosph0 * sinphi - sinph0 * cosphi * coslam;
      break;
  }
  // Beyond the horizon of the viewpoint.
  if (v < rp) return outside_domain();
  // Similar triangles: the image plane touches the globe at distance pn1 from the viewpoint, and
  // the point lies p - v away along the axis. With p = 2 and v = 0.5, k is 0.667 and the limb is
  // drawn at radius 0.577.
  const double k = pn1 / (p - v);
  double x = k * cosphi * std::sin(lam);
  double y = k * u;
  if (tilt) {
    // Turn by the azimuth, then project onto the tilted plane; ba is the perspective divisor. With
    // tilt and azimuth both 0 this returns x and y unchanged.
    const double yt = y * cg + x * sg;
    const double ba = 1 / (yt * sw * h + cw);
    x = (x * cg - y * sg) * cw * ba;
    y = yt * ba;
  }
  return Xy{x, y};
}

engine::OpResult<Xy> Nsper::inv(Xy xy) const {
  double x = xy.x;
  double y = xy.y;
  // The tilt was applied last in fwd, so it comes off first; the steps below expect untilted
  // coordinates.
  if (tilt) {
    const double yt = 1 / (pn1 - y * sw);
    const double bm = pn1 * x * yt;
    const double bq = pn1 * y * cw * yt;
    x = bm * cg + bq * sg;
    y = bq * cg - bm * sg;
  }
  const double rh = std::hypot(x, y);
  if (std::fabs(rh) <= kEps) return Xy{0.0, phi0};
  // Reaches 0 at the limb, rh = sqrt(pn1 / (p + 1)), and is negative where the ray passes the
  // sphere. For pn1 = 1 that radius is 0.577.
  const double s = 1 - rh * rh * pfact;
  if (s < 0) return outside_domain();
  // A ray meets the sphere twice; subtracting the root picks the intersection facing the
  // viewpoint.
  const double sinz = (p - std::sqrt(s)) / (pn1 / rh + rh / pn1);
  const double cosz = std::sqrt(1 - sinz * sinz);
  double phi = 0;
  // Each case also rescales x and y so that the final atan2 yields the longitude; factors common
  // to both cancel. The north polar case flips y because fwd gave u a minus sign there.
  switch (mode) {
    case AzimuthalMode::NPole:
      phi = std::asin(cosz);
      y = -y;
      break;
    case AzimuthalMode::SPole:
      phi = -std::asin(cosz);
      break;
    case AzimuthalMode::Equit:
      phi = std::asin(y * sinz / rh);
      y = cosz * rh;
      x *= sinz;
      break;
    case AzimuthalMode::Obliq:
      phi = std::asin(cosz * sinph0 + y * sinz * cosph0 / rh);
      // The bracket equals cosph0 * cos(phi) * cos(lam), hence the matching cosph0 in x.
      y = (cosz - sinph0 * std::sin(phi)) * rh;
      x *= sinz * cosph0;
      break;
  }
  return Xy{std::atan2(x, y), phi};
}

std::string Geos::fmt() const {
  engine::DebugText t("Geos");
  t.field("spherical", spherical).field("flip_axis", flip_axis).field("radius_p", radius_p);
  t.field("radius_p2", radius_p2).field("radius_p_inv2", radius_p_inv2).field("radius_g", radius_g);
  t.field("radius_g_1", radius_g_1).field("c", c);
  return t.str();
}

engine::OpResult<Xy> Geos::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // Position in units of a from the globe's centre: vx towards the satellite, vy east, vz north.
  // For a point on the surface the visibility test below amounts to radius_g * vx >= 1.
  double vx = 0;
  double vy = 0;
  double vz = 0;
  if (spherical) {
    vx = std::cos(lam) * std::cos(phi);
    vy = std::sin(lam) * std::cos(phi);
    vz = std::sin(phi);
  } else {
    // Geodetic to geocentric latitude; r is then the ellipsoid's radius there, 1 at the equator
    // and radius_p at the pole.
    const double phic = std::atan(radius_p2 * std::tan(phi));
    const double r = radius_p / std::hypot(radius_p * std::cos(phic), std::sin(phic));
    vx = r * std::cos(lam) * std::cos(phic);
    vy = r * std::sin(lam) * std::cos(phic);
    vz = r * std::sin(phic);
  }
  // Points the satellite cannot see have no scanning angles; the sphere is tested like the ellipsoid
  // (radius_p_inv2 is 1 there), so far-side points fail instead of folding onto the visible disc.
  if (vz * vz * radius_p_inv2 > vx * (radius_g - vx) - vy * vy) return outside_domain();
  const double t = radius_g - vx;
  // The sweep axis decides which angle is taken against t alone and which against the slant
  // distance including the other component.
  if (flip_axis) return Xy{radius_g_1 * std::atan(vy / std::hypot(vz, t)), radius_g_1 * std::atan(vz / t)};
  return Xy{radius_g_1 * std::atan(vy / t), radius_g_1 * std::atan(vz / std::hypot(vy, t))};
}

engine::OpResult<Xy> Geos::inv(Xy xy) const {
  auto stretch = [&](double v) { return spherical ? std::sqrt(1 + v * v) : std::hypot(1.0, v); };
  double vy = 0;
  double vz = 0;
  // The angle that fwd took against t alone must be undone first, since stretch needs its tangent
  // to recover the other.
  if (flip_axis) {
    vz = std::tan(xy.y / radius_g_1);
    vy = std::tan(xy.x / radius_g_1) * stretch(vz);
  } else {
    vy = std::tan(xy.x / radius_g_1);
    vz = std::tan(xy.y / radius_g_1) * stretch(vy);
  }
  const double vzp = spherical ? vz : vz / radius_p;
  // Coefficients of a k^2 + b k + c = 0, where k scales the view direction from the satellite
  // until it meets the ellipsoid.
  const double a = vy * vy + vzp * vzp + 1;
  const double b = -2 * radius_g;
  const double det = b * b - 4 * a * c;
  // The line of sight misses the globe.
  if (det < 0) return outside_domain();
  // The smaller root is the near surface. Looking straight down, a = 1 and det = 4, so k =
  // radius_g - 1, the height itself.
  const double k = (-b - std::sqrt(det)) / (2 * a);
  const double vx = radius_g - k;
  vy *= k;
  vz *= k;
  const double lam = std::atan2(vy, vx);
  const double phi =
      spherical ? std::atan(vz / std::hypot(vx, vy)) : std::atan(radius_p_inv2 * vz / std::hypot(vx, vy));
  return Xy{lam, phi};
}

engine::OpResult<engine::OperationSetup> nsper_new(const engine::ProjectionContext& ctx) {
  MERIDRA_TRY(Nsper s, perspective(ctx));
  return boxed(s);
}

engine::OpResult<engine::OperationSetup> tpers_new(const engine::ProjectionContext& ctx) {
  // A missing tilt or azimuth counts as 0.
  const double omega = ctx.params.get_angle("tilt").value_or(0.0);
  const double gamma = ctx.params.get_angle("azi").value_or(0.0);
  MERIDRA_TRY(Nsper s, perspective(ctx));
  s.cg = std::cos(gamma);
  s.sg = std::sin(gamma);
  s.sw = std::sin(omega);
  s.cw = std::cos(omega);
  s.tilt = true;
  return boxed(s);
}

engine::OpResult<engine::OperationSetup> geos_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  Geos g;
  // Without the parameter the sweep is "y"; a value other than "x" or "y" fails.
  if (auto sweep = ctx.params.get_str("sweep")) {
    if (*sweep == "x") {
      g.flip_axis = true;
    } else if (*sweep != "y") {
      return illegal_value();
    }
  }
  const auto height = ctx.params.get_f64("h");
  if (!height) return illegal_value();
  g.radius_g_1 = *height / ell.a;
  if (!(g.radius_g_1 > 0) || g.radius_g_1 > kMaxHeight) return illegal_value();
  if (ell.es != 0) {
    g.radius_p = std::sqrt(ell.one_es);
    g.radius_p2 = ell.one_es;
    g.radius_p_inv2 = ell.rone_es;
  }
  g.radius_g = 1 + g.radius_g_1;
  g.c = g.radius_g * g.radius_g - 1;
  g.spherical = ell.es == 0;
  return boxed(g);
}

}  // namespace meridra::projections
