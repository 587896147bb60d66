/*
 * Computes three spherical projections and their inverses from constants fixed at setup. The first
 * Winkel form and the oblated one are inverted in closed form. The second Winkel form needs an
 * inner iteration even forwards, so its inverse calls the forward repeatedly, improving a guess
 * with a numerically estimated matrix until the plane error is small enough. Errors from these
 * forward calls pass straight to the caller.
 */
#include "projections/winkel_oea.hpp"

#include <algorithm>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;
using engine::aacos;
using engine::aasin;

namespace {

// The inverse of the forward's Jacobian at p by one-sided differences stepping towards the origin; the
// previous matrix is kept when the Jacobian is singular.
struct InverseJacobian {
  // Row a, b turns the x and y errors into a longitude step, row c, d into a latitude step. The
  // zero default means no step at all.
  double a = 0, b = 0, c = 0, d = 0;
};

// f must be the forward value at p. False means j was left untouched.
OpResult<bool> refresh_jacobian(const Wink2& s, Coord2 p, Coord2 f, InverseJacobian& j) {
  // Stepping towards zero keeps the probe in range: at p.x = pi it is taken at pi - 1e-6.
  double hl = p.x > 0 ? -1e-6 : 1e-6;
  double hp = p.y > 0 ? -1e-6 : 1e-6;
  MERIDRA_TRY(Coord2 fl, s.fwd(Coord2{p.x + hl, p.y}));
  MERIDRA_TRY(Coord2 fp, s.fwd(Coord2{p.x, p.y + hp}));
  double xl = (fl.x - f.x) / hl, yl = (fl.y - f.y) / hl;
  double xp = (fp.x - f.x) / hp, yp = (fp.y - f.y) / hp;
  double det = xl * yp - yl * xp;
  if (det == 0) return false;
  j = {yp / det, -xp / det, -yl / det, xl / det};
  return true;
}

// A step is limited to 0.3 radians per axis, so a nearly singular matrix cannot throw the guess
// far away; a computed step of 1.0 moves it by 0.3. The second clamp keeps the guess within the
// sphere's longitude and latitude limits.
Coord2 newton_step(Coord2 p, Coord2 f, Coord2 target, const InverseJacobian& j) {
  double rx = f.x - target.x, ry = f.y - target.y;
  double dl = std::clamp(j.a * rx + j.b * ry, -0.3, 0.3);
  double dp = std::clamp(j.c * rx + j.d * ry, -0.3, 0.3);
  return Coord2{std::clamp(p.x - dl, -kPi, kPi), std::clamp(p.y - dp, -kHalfPi, kHalfPi)};
}

}  // namespace

std::string Wink1::fmt() const { return engine::DebugText("Wink1").field("cosphi1", cosphi1).str(); }

OpResult<Coord2> Wink1::fwd(Coord2 lp) const { return Coord2{0.5 * lp.x * (std::cos(lp.y) + cosphi1), lp.y}; }

// The latitude passes through unchanged, so the divisor is known directly from y.
OpResult<Coord2> Wink1::inv(Coord2 xy) const { return Coord2{2 * xy.x / (std::cos(xy.y) + cosphi1), xy.y}; }

std::string Wink2::fmt() const { return engine::DebugText("Wink2").field("cosphi1", cosphi1).str(); }

// Solves t + sin(t) = pi sin(lat) by Newton's method, where t is twice the auxiliary angle theta.
OpResult<Coord2> Wink2::fwd(Coord2 lp) const {
  double k = kPi * std::sin(lp.y);
  double t = 1.8 * lp.y;
  double theta = 0;
  bool converged = false;
  for (int i = 0; i < 10 && !converged; ++i) {
    double v = (t + std::sin(t) - k) / (1 + std::cos(t));
    t -= v;
    converged = std::fabs(v) < 1e-7;
  }
  // At a pole the root is a triple one and the steps shrink by just about a third, so ten rounds
  // do not reach 1e-7; theta is then set to its limit, with the sign of t. At latitude pi/2 this
  // gives sin(theta) = 1 and y = 1.5708.
  theta = converged ? t / 2 : (t < 0 ? -kHalfPi : kHalfPi);
  return Coord2{0.5 * lp.x * (std::cos(theta) + cosphi1),
                0.7853981633974483 * (std::sin(theta) + 0.6366197723675814 * lp.y)};
}

OpResult<Coord2> Wink2::inv(Coord2 xy) const {
  // The plane coordinates themselves serve as the first guess.
  Coord2 p = xy;
  MERIDRA_TRY(Coord2 f, fwd(p));
  if (std::fabs(f.x - xy.x) < 1e-10 && std::fabs(f.y - xy.y) < 1e-10) return p;
  InverseJacobian j;
  MERIDRA_TRY(bool ok, refresh_jacobian(*this, p, f, j));
  (void)ok;  // a singular start leaves the zero matrix
  p = newton_step(p, f, xy, j);
  for (int i = 0; i < 14; ++i) {
    MERIDRA_TRY(Coord2 g, fwd(p));
    double dx = std::fabs(g.x - xy.x), dy = std::fabs(g.y - xy.y);
    if (dx < 1e-10 && dy < 1e-10) return p;
    // Below 1e-6 the old matrix is good enough, which saves two forward calls per round.
    if (dx > 1e-6 || dy > 1e-6) {
      MERIDRA_TRY(bool refreshed, refresh_jacobian(*this, p, g, j));
      (void)refreshed;
    }
    p = newton_step(p, g, xy, j);
  }
  // A guess that has not met both tolerances is reported as an error, not returned as an
  // approximation.
  return outside_domain();
}

std::string Oea::fmt() const {
  return engine::DebugText("Oea")
      .field("theta", theta)
      .field("m", m)
      .field("n", n)
      .field("two_r_m", two_r_m)
      .field("two_r_n", two_r_n)
      .field("rm", rm)
      .field("rn", rn)
      .field("hm", hm)
      .field("hn", hn)
      .field("cp0", cp0)
      .field("sp0", sp0)
      .str();
}

// Takes azimuth and half the angular distance from the centre, then bends the two sines by m and
// n. With m = n = 2 the extra cosine factors cancel, leaving x = 2 sin(mm) and y = 2 sin(nn).
OpResult<Coord2> Oea::fwd(Coord2 lp) const {
  double cp = std::cos(lp.y), sp = std::sin(lp.y), cl = std::cos(lp.x), sl = std::sin(lp.x);
  double az = std::atan2(sl * cp, sp * cp0 - cp * sp0 * cl) + theta;
  double shz = std::sin(0.5 * aacos(cp * cp0 * cl + sp * sp0));
  double mm = aasin(shz * std::sin(az));
  double nn = aasin(shz * std::cos(az) * std::cos(mm) / std::cos(mm * two_r_m));
  return Coord2{m * std::sin(mm * two_r_m) * std::cos(nn) / std::cos(nn * two_r_n), n * std::sin(nn * two_r_n)};
}

OpResult<Coord2> Oea::inv(Coord2 xy) const {
  // nn must come first, because undoing x needs it.
  double nn = hn * aasin(xy.y * rn);
  double mm = hm * aasin(xy.x * rm * std::cos(nn * two_r_n) / std::cos(nn));
  double xp = 2 * std::sin(mm);
  double yp = 2 * std::sin(nn) * std::cos(mm * two_r_m) / std::cos(mm);
  double az = std::atan2(xp, yp) - theta;
  // This is half the angular distance, hence the doubled angles below.
  double z = aasin(0.5 * std::hypot(xp, yp));
  double s2z = std::sin(2 * z), c2z = std::cos(2 * z);
  double phi = aasin(cp0 * s2z * std::cos(az) + sp0 * c2z);
  double lam = std::atan2(std::sin(az) * s2z, cp0 * c2z - sp0 * s2z * std::cos(az));
  return Coord2{lam, phi};
}

engine::OperationSetup wink1_setup(const engine::ProjectionContext& ctx) {
  auto ts = ctx.params.get_angle("lat_ts");
  return boxed(Wink1{ts ? std::cos(*ts) : 1.0});
}

engine::OperationSetup wink2_setup(const engine::ProjectionContext& ctx) {
  auto l1 = ctx.params.get_angle("lat_1");
  return boxed(Wink2{l1 ? std::cos(*l1) : 1.0});
}

OpResult<engine::OperationSetup> oea_setup(const engine::ProjectionContext& ctx) {
  auto n = ctx.params.get_f64("n");
  // There is no default for n or m, since both are divided by.
  if (!n || *n <= 0) return outside_domain();
  auto m = ctx.params.get_f64("m");
  if (!m || *m <= 0) return outside_domain();
  double theta = ctx.params.get_angle("theta").value_or(0.0);
  double rm = 1 / *m, rn = 1 / *n;
  // The values follow the declaration order of the fields in Oea; reordering them there would
  // silently mix them up.
  return boxed(Oea{theta, *m, *n, 2 * rm, 2 * rn, rm, rn, 0.5 * *m, 0.5 * *n, std::cos(ctx.phi0), std::sin(ctx.phi0)});
}

}  // namespace meridra::projections
