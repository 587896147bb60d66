/*
 * Maps points to and from a satellite's ground track, using Fourier coefficients worked out once
 * at set-up. The three set-up functions read their parameters and pass orbit constants to
 * som_common, which integrates the coefficients that fwd and inv then only read. Both directions
 * share scan and turn on the track longitude lamdp. fwd iterates for it from longitude and
 * latitude, while inv iterates for it from x and y and then solves the rest directly. An iteration
 * that does not settle ends in no_convergence.
 */
#include "projections/som.hpp"

#include <algorithm>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

// Serves both as the convergence limit of the iterations, in radians, and as the nudge that moves
// an angle off a zero cosine.
constexpr double kTol = 1e-7;

// The scan term s of the track longitude lamdp.
double scan(const Som& m, double lamdp, double sd) {
  double sd2 = sd * sd;
  return m.p22 * m.sa * std::cos(lamdp) * std::sqrt((1 + m.t * sd2) / ((1 + m.w * sd2) * (1 + m.q * sd2)));
}

// The common set-up from the orbit (p22, alf, rlm) and the ellipsoid, with the coefficients integrated
// by Simpson's rule over the track longitude 0..90 degrees.
OpResult<engine::OperationSetup> som_common(const engine::ProjectionContext& ctx, double p22, double alf, double rlm,
                                            double lam0) {
  const engine::Ellipsoid& el = ctx.ellipsoid;
  Som m;
  m.p22 = p22;
  m.alf = alf;
  m.rlm = rlm;
  m.es = el.es;
  m.one_es = el.one_es;
  m.rone_es = el.rone_es;
  m.sa = std::sin(alf);
  m.ca = std::cos(alf);
  // An inclination within about 1e-9 of 90 degrees gets a small positive cosine, even if the true
  // one is slightly negative, so ca is never zero.
  if (std::fabs(m.ca) < 1e-9) m.ca = 1e-9;
  double esc = m.es * m.ca * m.ca, ess = m.es * m.sa * m.sa;
  double wv = (1 - esc) * m.rone_es;
  m.w = wv * wv - 1;
  m.q = ess * m.rone_es;
  m.t = ess * (2 - m.es) * m.rone_es * m.rone_es;
  m.u = esc * m.rone_es;
  m.xj = m.one_es * m.one_es * m.one_es;
  m.rlm2 = rlm + kTwoPi;
  // Simpson weights for eleven nodes 9 degrees apart. They add up to 30, so a weighted sum divided
  // by 30 is the mean over the quarter turn.
  constexpr double kWeights[11] = {1, 4, 2, 4, 2, 4, 2, 4, 2, 4, 1};
  for (int i = 0; i <= 10; ++i) {
    double lam = i * 9 * engine::kDegToRad;
    double sd = std::sin(lam), sd2 = sd * sd;
    double s = scan(m, lam, sd);
    double h = std::sqrt((1 + m.q * sd2) / (1 + m.w * sd2)) *
               ((1 + m.w * sd2) / ((1 + m.q * sd2) * (1 + m.q * sd2)) - m.p22 * m.ca);
    double sq = std::sqrt(m.xj * m.xj + s * s);
    double f1 = kWeights[i] * (h * m.xj - s * s) / sq;
    m.b += f1;
    m.a2 += f1 * std::cos(2 * lam);
    m.a4 += f1 * std::cos(4 * lam);
    double f2 = kWeights[i] * s * (h + m.xj) / sq;
    m.c1 += f2 * std::cos(lam);
    m.c3 += f2 * std::cos(3 * lam);
  }
  // b is the plain mean. Each other coefficient is twice the mean of its integrand times cos(n
  // lam), divided by n, which makes the divisor 15 n: 30 for a2, 60 for a4, 15 for c1 and 45 for
  // c3.
  m.a2 /= 30;
  m.a4 /= 60;
  m.b /= 30;
  m.c1 /= 15;
  m.c3 /= 45;
  engine::OperationSetup setup = boxed(m);
  setup.lam0 = lam0;
  return setup;
}

}  // namespace

std::string Som::fmt() const {
  return engine::DebugText("Som")
      .field("a2", a2)
      .field("a4", a4)
      .field("b", b)
      .field("c1", c1)
      .field("c3", c3)
      .field("q", q)
      .field("t", t)
      .field("u", u)
      .field("w", w)
      .field("p22", p22)
      .field("sa", sa)
      .field("ca", ca)
      .field("xj", xj)
      .field("rlm", rlm)
      .field("rlm2", rlm2)
      .field("alf", alf)
      .field("es", es)
      .field("one_es", one_es)
      .field("rone_es", rone_es)
      .str();
}

// Solves for the track longitude by fixed-point iteration, then takes the latitude phidp relative
// to the track and evaluates the series plus a Mercator-like term g. A NaN never passes the
// settling test, so it ends in no_convergence.
OpResult<Coord2> Som::fwd(Coord2 lp) const {
  const double lam = lp.x;
  const double phi = std::clamp(lp.y, -kHalfPi, kHalfPi);
  // Northern points start at 90 degrees along the track, southern ones at 270.
  double lampp = phi >= 0 ? kHalfPi : 4.71238898038469;
  // Not the bare tangent: the factors one_es and sa are already multiplied in.
  double tanphi = std::tan(phi) * one_es * sa;
  double lamdp = 0, lamt = 0;
  // Find the track longitude lamdp; up to three passes move the start until it ends in its window.
  for (int pass = 0; pass < 3; ++pass) {
    double cl = std::cos(lam + p22 * lampp);
    // fac is the multiple of pi that puts the arctangent on the right branch. A start of pi/2
    // gives 0, or pi when cl is negative; a start of 3 pi/2 gives 2 pi, or pi when cl is negative.
    double fac = cl < 0 ? lampp + std::sin(lampp) * kHalfPi : lampp - std::sin(lampp) * kHalfPi;
    double sav = lampp;
    bool settled = false;
    for (int i = 0; i < 51; ++i) {
      lamt = lam + p22 * sav;
      double c = std::cos(lamt);
      if (std::fabs(c) < kTol) lamt -= kTol;
      lamdp = std::atan((ca * std::sin(lamt) + tanphi) / c) + fac;
      if (std::fabs(std::fabs(sav) - std::fabs(lamdp)) < kTol) {
        settled = true;
        break;
      }
      sav = lamdp;
    }
    if (!settled) return no_convergence();
    // The third pass is accepted even outside the window, so the search always ends.
    if ((rlm < lamdp && lamdp < rlm2) || pass == 2) break;
    if (lamdp <= rlm) {
      // Below the window, restart one turn later, at 5 pi/2; above it, restart at pi/2.
      lampp = 7.853981633974483;
    } else if (lamdp >= rlm2) {
      lampp = kHalfPi;
    }
  }
  double sp = std::sin(phi);
  // lamt still holds the value of the last iteration, which belongs to the settled lamdp.
  double phidp = engine::aasin((one_es * ca * sp - sa * std::cos(phi) * std::sin(lamt)) / std::sqrt(1 - es * sp * sp));
  double g = std::log(std::tan(kQuarterPi + 0.5 * phidp));
  double sd = std::sin(lamdp);
  double s = scan(*this, lamdp, sd);
  double d = std::sqrt(xj * xj + s * s);
  return Coord2{b * lamdp + a2 * std::sin(2 * lamdp) + a4 * std::sin(4 * lamdp) - g * s / d,
                c1 * sd + c3 * std::sin(3 * lamdp) + g * xj / d};
}

// Eliminating g between the two forward equations leaves one equation in lamdp, solved by
// fixed-point iteration. With lamdp known, y gives g, g gives phidp, and a rotation back gives
// longitude and latitude.
OpResult<Coord2> Som::inv(Coord2 xy) const {
  const double x = xy.x, y = xy.y;
  // The linear term of the series alone gives the starting value.
  double lamdp = x / b;
  bool settled = false;
  for (int i = 0; i < 50; ++i) {
    double sd = std::sin(lamdp);
    double s = scan(*this, lamdp, sd);
    double next = (x + y * s / xj - a2 * std::sin(2 * lamdp) - a4 * std::sin(4 * lamdp) -
                   s / xj * (c1 * sd + c3 * std::sin(3 * lamdp))) /
                  b;
    bool done = std::fabs(next - lamdp) < kTol;
    lamdp = next;
    if (done) {
      settled = true;
      break;
    }
  }
  if (!settled) return no_convergence();
  // Recomputed because the loop's last values belong to the estimate before the final step.
  double sd = std::sin(lamdp);
  double s = scan(*this, lamdp, sd);
  // The exponent is the forward's g, so fac is tan(pi/4 + phidp/2).
  double fac = std::exp(std::sqrt(1 + s * s / (xj * xj)) * (y - c1 * sd - c3 * std::sin(3 * lamdp)));
  double phidp = 2 * (std::atan(fac) - kQuarterPi);
  double spp = std::sin(phidp), sppsq = spp * spp;
  double denom = 1 - sppsq * (1 + u);
  if (denom == 0) return no_convergence();
  // The tangent and the division by the cosine below would blow up at 90 degrees along the track.
  double lamdp2 = std::fabs(std::cos(lamdp)) < kTol ? lamdp - kTol : lamdp;
  double lamt = std::atan(((1 - sppsq * rone_es) * std::tan(lamdp2) * ca -
                           spp * sa * std::sqrt((1 + q * sd * sd) * (1 - sppsq) - sppsq * u) / std::cos(lamdp2)) /
                          denom);
  // The arctangent covers only half a turn. Where cos(lamdp) is negative the angle moves by pi
  // against its sign, so 0.5 becomes about -2.64 and lamt stays within -pi..pi.
  if (std::cos(lamdp) < 0) lamt += lamt >= 0 ? -kPi : kPi;
  // Takes off the Earth's turning during the flight along the track, the p22 term that fwd added.
  double lam = lamt - p22 * lamdp;
  // The general formula divides by sa, so an inclination near zero gets the latitude from phidp
  // alone.
  double phi = std::fabs(sa) < kTol
                   ? engine::aasin(spp / std::sqrt(one_es * one_es + es * sppsq))
                   : std::atan((std::tan(lamdp) * std::cos(lamt) - ca * std::sin(lamt)) / (one_es * sa));
  return Coord2{lam, phi};
}

// The window starts at 0, so the forward seeks lamdp between 0 and 2 pi.
OpResult<engine::OperationSetup> som_setup(const engine::ProjectionContext& ctx) {
  auto asc_lon = ctx.params.get_angle("asc_lon");
  if (!asc_lon) return illegal_value();
  auto inc = ctx.params.get_angle("inc_angle");
  if (!inc) return illegal_value();
  auto ps_rev = ctx.params.get_f64("ps_rev");
  if (!ps_rev) return illegal_value();
  return som_common(ctx, *ps_rev, *inc, 0.0, *asc_lon);
}

// Satellite numbers below 4 share one orbit and the rest another. A path step moves the central
// meridian west by 1/251 of a turn in the first case and 1/233 in the second: path 1 gives about
// 127.44 and 127.75 degrees. The window starts at 1.634, just past pi/2, and so still holds the
// restart value 5 pi/2 = 7.854.
OpResult<engine::OperationSetup> lsat_setup(const engine::ProjectionContext& ctx) {
  auto lsat = ctx.params.get_i64("lsat");
  if (!lsat) return illegal_value();
  auto path = ctx.params.get_i64("path");
  if (!path) return illegal_value();
  const double rlm = 1.6341348883592068;  // pi (1/248 + 16/31)
  double p = static_cast<double>(*path);
  if (*lsat < 4) {
    return som_common(ctx, 0.07171314743055555, 1.729481662386221, rlm, 2.2492058070450924 - p * 0.025032610785576042);
  }
  return som_common(ctx, 0.06866952791666667, 1.7139133254584316, rlm, 2.2567107228286685 - p * 0.026966460545835135);
}

// Uses the 1/233 turn path step of the later lsat orbit, but with its own inclination and a window
// starting at 0.
OpResult<engine::OperationSetup> misrsom_setup(const engine::ProjectionContext& ctx) {
  auto path = ctx.params.get_i64("path");
  if (!path) return illegal_value();
  double p = static_cast<double>(*path);
  return som_common(ctx, 0.06866666666666667, 1.7157253262878522, 0.0, 2.25680846126678 - p * 0.026966460545835135);
}

}  // namespace meridra::projections
