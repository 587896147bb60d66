/*
 * Projects the ellipsoid onto a Mercator-like grid whose central line runs obliquely, and back.
 * The setup derives the constants from the latitude of the centre, then the line's direction and
 * the longitude origin from either an azimuth or two points. Forward calls compute u along the
 * line and v across it, and then shift and rotate them into map axes unless no_rot is set; inverse
 * calls undo these steps in reverse. Failures in the setup are reported with one error kind, while
 * points that cannot be projected are reported as outside the domain.
 */
#include "projections/omerc.hpp"

#include <cmath>

namespace meridra::projections {
namespace {

constexpr double kTol = 1e-7;
constexpr double kEps = 1e-10;
constexpr double kMaxLat = 1.5707962267948965;  // pi/2 - 1e-7

// Brings an angle into [-pi, pi) unless it is already within pi (plus about 1e-12).
double normalize_angle(double a) {
  if (std::fabs(a) < 3.141592653590793) return a;
  // 3 pi / 2 becomes -pi / 2: 5 pi / 2 holds one full turn, and removing it and then pi leaves -pi
  // / 2.
  return (a + kPi) - kTwoPi * std::floor((a + kPi) / kTwoPi) - kPi;
}

// Construction failures of this projection carry kind InvalidOp, so the step falls back to the
// transformation registry as for an unclaimed keyword.
common::Err<engine::OpError> invalid() { return common::Err{engine::OpError(engine::OpErrorKind::InvalidOp)}; }

}  // namespace

engine::OpResult<Xy> Omerc::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  double u = 0;
  double v = 0;
  // At a pole q would run to 0 or infinity, so the poles use the v values prepared by the setup.
  if (std::fabs(std::fabs(phi) - kHalfPi) > kEps) {
    const double q = e_big / std::pow(engine::tsfn(phi, std::sin(phi), e), b_val);
    // s and t are the hyperbolic sine and cosine of ln(q).
    const double s = (q - 1 / q) / 2;
    const double t = (q + 1 / q) / 2;
    const double vv = std::sin(b_val * lam);
    const double uu = (s * singam - vv * cosgam) / t;
    // At uu = 1 or -1 the logarithm below is infinite.
    if (std::fabs(std::fabs(uu) - 1) < kEps) return outside_domain();
    v = (arb / 2) * std::log((1 - uu) / (1 + uu));
    const double c = std::cos(b_val * lam);
    // arb * b_val equals a_val, so near cos = 0 the angle b_val * lam itself replaces the
    // arctangent.
    u = std::fabs(c) < kTol ? a_val * lam : arb * std::atan2(s * cosgam + vv * singam, c);
  } else {
    v = phi > 0 ? v_pole_n : v_pole_s;
    u = arb * phi;
  }
  // Unrotated output leaves before u_0 is subtracted, and inv likewise skips adding it.
  if (no_rot) return Xy{u, v};
  u -= u_0;
  return Xy{v * cosrot + u * sinrot, u * cosrot - v * sinrot};
}

engine::OpResult<Xy> Omerc::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  double u = 0;
  double v = 0;
  if (no_rot) {
    v = y;
    u = x;
  } else {
    v = x * cosrot - y * sinrot;
    u = y * cosrot + x * sinrot + u_0;
  }
  const double qp = std::exp(-bra * v);
  // exp underflows to 0 for large v, and 1 / qp would then be infinite.
  if (qp == 0) return outside_domain();
  const double sp = (qp - 1 / qp) / 2;
  const double tp = (qp + 1 / qp) / 2;
  // So far off the central line that the hyperbolic terms overflow: no latitude to be had.
  if (!std::isfinite(tp)) return outside_domain();
  const double vp = std::sin(bra * u);
  const double up = (vp * cosgam + sp * singam) / tp;
  // Both poles come back with longitude 0; this also keeps 1 - up out of the division below.
  if (std::fabs(std::fabs(up) - 1) < kEps) return Xy{0.0, up < 0 ? -kHalfPi : kHalfPi};
  // The square root recovers q from fwd, so e_big / q is tsfn raised to b_val, and phi2 turns its
  // root back into a latitude.
  const double phi = engine::phi2(std::pow(e_big / std::sqrt((1 + up) / (1 - up)), 1 / b_val), e);
  const double lam = -rb * std::atan2(sp * cosgam - vp * singam, std::cos(bra * u));
  return Xy{lam, phi};
}

std::string Omerc::fmt() const {
  engine::DebugText t("Omerc");
  t.field("a_val", a_val).field("b_val", b_val).field("e", e).field("e_big", e_big).field("arb", arb);
  t.field("bra", bra).field("rb", rb).field("singam", singam).field("cosgam", cosgam).field("sinrot", sinrot);
  t.field("cosrot", cosrot).field("v_pole_n", v_pole_n).field("v_pole_s", v_pole_s).field("u_0", u_0);
  t.field("no_rot", no_rot);
  return t.str();
}

engine::OpResult<engine::OperationSetup> omerc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const engine::ParamSource& params = ctx.params;
  const double phi0 = ctx.phi0;
  const double e = ell.e;
  const double es = ell.es;

  Omerc o;
  o.no_rot = params.get_bool("no_rot");
  const bool has_alpha = params.has("alpha");
  const bool has_gamma = params.has("gamma");
  double alpha_c = 0;
  double gamma = 0;
  if (has_alpha) {
    auto a = params.get_angle("alpha");
    if (!a) return invalid();
    alpha_c = *a;
  }
  if (has_gamma) {
    auto g = params.get_angle("gamma");
    if (!g) return invalid();
    gamma = *g;
  }
  // Either angle selects the azimuth form; otherwise two points define the line. The switches that
  // drop the offset are read just in the azimuth form.
  const bool azimuth_form = has_alpha || has_gamma;
  double lamc = 0;
  double lam1 = 0, phi1 = 0, lam2 = 0, phi2 = 0;
  bool no_off = false;
  if (azimuth_form) {
    lamc = params.get_angle("lonc").value_or(0.0);
    no_off = params.get_bool("no_uoff") || params.get_bool("no_off");
  } else {
    lam1 = params.get_angle("lon_1").value_or(0.0);
    phi1 = params.get_angle("lat_1").value_or(0.0);
    lam2 = params.get_angle("lon_2").value_or(0.0);
    phi2 = params.get_angle("lat_2").value_or(0.0);
    // Refuses points near a pole, equal latitudes, a first point on the equator and a centre at a
    // pole, before these values reach the formulas below.
    if (std::fabs(phi1) > kMaxLat || std::fabs(phi2) > kMaxLat || std::fabs(phi1 - phi2) <= kTol ||
        std::fabs(phi1) <= kTol || std::fabs(std::fabs(phi0) - kHalfPi) <= kTol) {
      return invalid();
    }
  }

  const double com = std::sqrt(ell.one_es);
  double a = 0, b = 0, d = 0, f = 0, e_big = 0;
  if (std::fabs(phi0) > kEps) {
    const double s0 = std::sin(phi0);
    const double c0 = std::cos(phi0);
    const double con = 1 - es * s0 * s0;
    b = std::sqrt(1 + es * c0 * c0 * c0 * c0 / ell.one_es);
    a = ctx.k0 * b * com / con;
    d = b * com / (c0 * std::sqrt(con));
    f = d * d - 1;
    // Rounding can push d * d - 1 slightly below 0; the clamp keeps NaN out of f.
    f = f <= 0 ? 0 : std::sqrt(f);
    // The root takes the sign of the latitude, which makes southern values of f reciprocals of
    // northern ones. On a sphere at 60 degrees d = 2 and f = 3.732; at -60 degrees f = 0.268.
    if (phi0 < 0) f = -f;
    f += d;
    e_big = f * std::pow(engine::tsfn(phi0, s0, e), b);
  } else {
    // The values the formulas above take at latitude 0, written out directly.
    b = 1 / com;
    a = ctx.k0;
    d = 1;
    f = 1;
    e_big = 1;
  }

  double gamma0 = 0;
  double lam0 = 0;
  if (azimuth_form) {
    if (has_alpha) {
      // gamma0 is the line's azimuth at the equator of the auxiliary sphere, while gamma rotates
      // the grid. If just alpha is given the grid turns by alpha; if just gamma is given alpha is
      // derived from it.
      gamma0 = engine::aasin(std::sin(alpha_c) / d);
      if (!has_gamma) gamma = alpha_c;
    } else {
      // The margin above 1 lets a sine that is too large by rounding alone reach aasin.
      if (std::fabs(d * std::sin(gamma)) > 1.00000000000001) return invalid();
      alpha_c = engine::aasin(d * std::sin(gamma));
      gamma0 = gamma;
    }
    if (std::fabs(std::fabs(phi0) - kHalfPi) <= kTol) return invalid();
    // lambda_c - lambda_0 = asin(G tan(gamma_0)) / B with G = (F - 1/F) / 2. For a central line running
    // east-west (the Swiss grids' azimuth of 90 degrees) the sine is 1 to the last bit, where asin turns a
    // rounding of 1e-16 into 1.5e-8 radians: the centre's easting moved 13 cm with the last digit of the
    // latitude of the centre. With sin(gamma_0) = sin(alpha_c) / D the same angle is
    // atan2(G sin(alpha_c), D |cos(alpha_c)|), which keeps its precision there.
    lam0 = lamc - std::atan2(0.5 * (f - 1 / f) * std::sin(alpha_c), d * std::fabs(std::cos(alpha_c))) / b;
  } else {
    const double h = std::pow(engine::tsfn(phi1, std::sin(phi1), e), b);
    const double l = std::pow(engine::tsfn(phi2, std::sin(phi2), e), b);
    const double p = (l - h) / (h + l);
    // p divides the longitude formula below.
    if (p == 0) return invalid();
    const double j = (e_big * e_big - l * h) / (l * h + e_big * e_big);
    // Brings the two longitudes within half a turn so that their mean lies between them: for 170
    // and -170 degrees the second becomes 190 and the mean 180, not 0.
    if (lam1 - lam2 < -kPi) {
      lam2 -= kTwoPi;
    } else if (lam1 - lam2 > kPi) {
      lam2 += kTwoPi;
    }
    lam0 = normalize_angle(0.5 * (lam1 + lam2) - std::atan(j * std::tan(0.5 * b * (lam1 - lam2)) / p) / b);
    const double p2 = e_big / h - h / e_big;
    if (p2 == 0) return invalid();
    const double dl = normalize_angle(lam1 - lam0);
    gamma0 = std::atan(2 * std::sin(b * dl) / p2);
    // The relation of the azimuth form, sin(gamma0) = sin(alpha_c) / d, solved the other way; the
    // grid is then rotated by alpha_c.
    alpha_c = engine::aasin(d * std::sin(gamma0));
    gamma = alpha_c;
  }

  o.singam = std::sin(gamma0);
  o.cosgam = std::cos(gamma0);
  o.sinrot = std::sin(gamma);
  o.cosrot = std::cos(gamma);
  o.rb = 1 / b;
  o.arb = o.rb * a;
  o.bra = 1 / o.arb;
  o.a_val = a;
  o.b_val = b;
  o.e_big = e_big;
  o.e = e;
  if (no_off) {
    o.u_0 = 0;
  } else {
    const double dd = d * d - 1;
    // Offset along the central line from the natural origin to the centre, signed by hemisphere.
    // It is 0 when d = 1, as for a centre on the equator.
    o.u_0 = dd > 0 ? std::fabs(o.arb * std::atan(std::sqrt(dd) / std::cos(alpha_c))) : 0;
    if (phi0 < 0) o.u_0 = -o.u_0;
  }
  // Limits of v in fwd as q tends to infinity at the north pole and to 0 at the south pole, where
  // uu tends to singam and -singam.
  o.v_pole_n = o.arb * std::log(std::tan(kQuarterPi - 0.5 * gamma0));
  o.v_pole_s = o.arb * std::log(std::tan(kQuarterPi + 0.5 * gamma0));

  engine::OperationSetup setup = boxed(o);
  setup.lam0 = lam0;
  return setup;
}

}  // namespace meridra::projections
