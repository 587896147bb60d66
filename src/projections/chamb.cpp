/*
 * Places a point by its distances from three control points. chamb_setup measures the sides of the
 * control triangle on the sphere and lays out a plane triangle with the same side lengths.
 * Chamb::fwd measures distance and azimuth from each corner to the point, solves one plane
 * triangle per side for the direction, and averages the three positions. Both rely on vect
 * returning exactly 0 for coinciding points.
 */
#include "projections/chamb.hpp"

#include <cmath>

#include "engine/core/pj.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::aacos;
using engine::aasin;
using engine::Coord2;
using engine::OpResult;

namespace {

// Distance and azimuth from a to b on the unit sphere; the haversine form for nearby points.
Vect vect(double dphi, double c1, double s1, double c2, double s2, double dlam) {
  Vect v;
  double cdl = std::cos(dlam);
  // The cosine law loses digits for close points, where the cosine is near 1, so it serves only
  // when a difference exceeds 1 radian.
  if (std::fabs(dphi) > 1 || std::fabs(dlam) > 1) {
    v.r = aacos(s1 * s2 + c1 * c2 * cdl);
  } else {
    double dp = std::sin(0.5 * dphi), dl = std::sin(0.5 * dlam);
    v.r = 2 * aasin(std::sqrt(dp * dp + c1 * c2 * dl * dl));
  }
  if (std::fabs(v.r) > 1e-9) {
    v.az = std::atan2(c2 * std::sin(dlam), c1 * s2 - s1 * c2 * cdl);
  } else {
    // An azimuth means nothing at this distance, and the exact 0 lets callers test r == 0.
    v.r = v.az = 0;
  }
  return v;
}

// The angle opposite side c in the plane triangle with sides a, b, c.
double lc(double a, double b, double c) { return aacos(0.5 * (a * a + b * b - c * c) / (a * b)); }

Vect vect_between(const CtrlPoint& a, const CtrlPoint& b) {
  return vect(b.phi - a.phi, a.cosphi, a.sinphi, b.cosphi, b.sinphi, b.lam - a.lam);
}

}  // namespace

std::string Vect::fmt() const { return engine::DebugText("Vect").field("r", r).field("az", az).str(); }

std::string CtrlPoint::fmt() const {
  return engine::DebugText("CtrlPoint")
      .field("phi", phi)
      .field("lam", lam)
      .field("cosphi", cosphi)
      .field("sinphi", sinphi)
      .raw("v", v.fmt())
      .field("px", px)
      .field("py", py)
      .str();
}

std::string Chamb::fmt() const {
  std::string list = "[" + c[0].fmt() + ", " + c[1].fmt() + ", " + c[2].fmt() + "]";
  return engine::DebugText("Chamb")
      .raw("c", list)
      .field("beta_1", beta_1)
      .field("beta_2", beta_2)
      .field("px", px)
      .field("py", py)
      .str();
}

OpResult<Coord2> Chamb::fwd(Coord2 lp) const {
  double sinphi = std::sin(lp.y), cosphi = std::cos(lp.y);
  Vect v[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = vect(lp.y - c[i].phi, c[i].cosphi, c[i].sinphi, cosphi, sinphi, lp.x - c[i].lam);
    // This also keeps a zero distance out of lc, which divides by it; the other divisor, the
    // control side, was checked in setup.
    if (v[i].r == 0) return Coord2{c[i].px, c[i].py};  // on a control point
    // Measured from the side to the next control point, and wrapped so that its sign tells the
    // side: -3 - 3 = -6 becomes about 0.28.
    v[i].az = engine::wrap_longitude(v[i].az - c[i].v.az);
  }
  // The angle at point 1 also needs the distance from point 2, so the loop must finish first. lc
  // gives no sign; the relative azimuth supplies it.
  double a = lc(c[0].v.r, v[0].r, v[1].r);
  if (v[0].az < 0) a = -a;
  // px and py hold the sums of the three corner coordinates, so the three offsets are added here
  // and the total is divided by 3.
  double x = px + v[0].r * std::cos(a);
  double y = py - v[0].r * std::sin(a);
  a = lc(c[1].v.r, v[1].r, v[2].r);
  if (v[1].az < 0) a = -a;
  a = beta_1 - a;
  x -= v[1].r * std::cos(a);
  y -= v[1].r * std::sin(a);
  a = lc(c[2].v.r, v[2].r, v[0].r);
  if (v[2].az < 0) a = -a;
  a = beta_2 - a;
  x += v[2].r * std::cos(a);
  y += v[2].r * std::sin(a);
  return Coord2{x * 0.3333333333333333, y * 0.3333333333333333};
}

OpResult<engine::OperationSetup> chamb_setup(const engine::ProjectionContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  double lam0 = p.get_angle("lon_0").value_or(0.0);
  Chamb ch;
  const char* lat_keys[3] = {"lat_1", "lat_2", "lat_3"};
  const char* lon_keys[3] = {"lon_1", "lon_2", "lon_3"};
  for (int i = 0; i < 3; ++i) {
    ch.c[i].phi = p.get_angle(lat_keys[i]).value_or(0.0);
    ch.c[i].lam = engine::wrap_longitude(p.get_angle(lon_keys[i]).value_or(0.0) - lam0);
    ch.c[i].cosphi = std::cos(ch.c[i].phi);
    ch.c[i].sinphi = std::sin(ch.c[i].phi);
  }
  // A separate loop, since each side needs the sine and cosine of the next point.
  for (int i = 0; i < 3; ++i) {
    ch.c[i].v = vect_between(ch.c[i], ch.c[(i + 1) % 3]);
    if (ch.c[i].v.r == 0) return illegal_value();
  }
  const double r12 = ch.c[0].v.r, r23 = ch.c[1].v.r, r31 = ch.c[2].v.r;
  // beta_0 and beta_1 are the angles at points 1 and 2. With all sides 1, beta_0 is pi/3 and y0
  // 0.866, so the corners are (-0.5, 0.866), (0.5, 0.866) and (0, 0), and the base is (0, 1.732).
  double beta_0 = lc(r12, r31, r23);
  ch.beta_1 = lc(r12, r23, r31);
  ch.beta_2 = kPi - beta_0;
  double y0 = r31 * std::sin(beta_0);
  ch.c[0].px = -0.5 * r12;
  ch.c[0].py = y0;
  ch.c[1].px = 0.5 * r12;
  ch.c[1].py = y0;
  ch.px = ch.c[2].px = r31 * std::cos(beta_0) - 0.5 * r12;
  ch.py = 2 * y0;
  ch.c[2].py = 0;
  engine::OperationSetup setup = boxed(ch);
  // Must be the same lon_0 that was subtracted from the control longitudes above.
  setup.lam0 = lam0;
  return setup;
}

}  // namespace meridra::projections
