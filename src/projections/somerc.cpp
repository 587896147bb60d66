#include "projections/somerc.hpp"

#include <cmath>

namespace meridra::projections {
namespace {

// ln tan(pi/4 + phi/2): the isometric latitude on the sphere.
double log_tan_half(double phi) { return std::log(std::tan(kQuarterPi + 0.5 * phi)); }

// ln((1 + t)/(1 - t)) for t = e sin phi.
double log_ratio(double t) { return std::log((1 + t) / (1 - t)); }

constexpr int kSomercIterations = 6;
constexpr double kSomercTol = 1e-10;
// Newton's method on H + G H^3 = H0 converges quadratically: a step under 1e-10 (0.6 mm on the Earth)
// leaves an error of the order of its square. Past the limit the point is far off the grid, where the
// cubic term folds the plane.
constexpr int kLabrdNewtonSteps = 30;
constexpr double kLabrdNewtonTol = 1e-10;

}  // namespace

engine::OpResult<Xy> Somerc::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double sp = e * std::sin(phi);
  const double phip =
      2 * std::atan(std::exp(c * (log_tan_half(phi) - hlf_e * log_ratio(sp)) + k_field)) - kHalfPi;
  const double lamp = c * lam;
  const double cp = std::cos(phip);
  const double phipp = engine::aasin(cosp0 * std::sin(phip) - sinp0 * cp * std::cos(lamp));
  const double lampp = engine::aasin(cp * std::sin(lamp) / std::cos(phipp));
  return Xy{k_r * lampp, k_r * log_tan_half(phipp)};
}

engine::OpResult<Xy> Somerc::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double phipp = 2 * (std::atan(std::exp(y / k_r)) - kQuarterPi);
  const double lampp = x / k_r;
  const double cp = std::cos(phipp);
  const double phip = engine::aasin(cosp0 * std::sin(phipp) + sinp0 * cp * std::cos(lampp));
  const double lamp = engine::aasin(cp * std::sin(lampp) / std::cos(phip));
  const double con = (k_field - log_tan_half(phip)) / c;
  double phi = phip;
  for (int i = 0; i < kSomercIterations; ++i) {
    const double t = e * std::sin(phi);
    const double delta = (con + log_tan_half(phi) - hlf_e * log_ratio(t)) * (1 - t * t) * std::cos(phi) * rone_es;
    phi -= delta;
    if (std::fabs(delta) < kSomercTol) return Xy{lamp / c, phi};
  }
  return no_convergence();
}

engine::OpResult<Xy> Labrd::fwd(Xy lp) const {
  const double phi = lp.y;
  const double sin_phi = std::sin(phi);
  const double cos_phi = std::cos(phi);
  // Twice the isometric latitude of the ellipsoid, ln((1 + sin)/(1 - sin)) - e ln((1 + e sin)/(1 - e sin)),
  // the first term as 2 ln((1 + |sin|)/cos), which holds up to the pole. Plain logarithms suffice: their
  // absolute error, 1e-16, is what the grid needs.
  const double abs_sin = std::fabs(sin_phi);
  const double iso2 = std::copysign(2 * std::log((1 + abs_sin) / cos_phi), sin_phi) -
                      e * std::log((1 + e * sin_phi) / (1 - e * sin_phi));
  // The sphere's isometric latitude psi gives its latitude's sine tanh psi and cosine 1 / cosh psi, both
  // from exp(psi) (psi stays under 45 up to the pole, far from overflow).
  const double ex = std::exp(c_iso + 0.5 * b * iso2);
  const double ex2 = ex * ex;
  const double sin_p = (ex2 - 1) / (ex2 + 1);
  const double cos_p = 2 * ex / (ex2 + 1);
  const double lam = b * lp.x;
  const double cos_l = std::cos(lam);
  // The point in the frame of the centre: u toward the centre, v to its south, w to its east (a unit
  // vector).
  const double u = cos_p * cos_l * cos_s + sin_p * sin_s;
  const double v = cos_p * cos_l * sin_s - sin_p * cos_s;
  const double w = cos_p * std::sin(lam);
  // 90 degrees east or west of the centre on the sphere the transverse Mercator has no easting.
  if (!(std::fabs(w) < 1)) return outside_domain();
  // H = -L' + i ln tan(pi/4 + P'/2), with sin P' = w.
  const double h_re = -std::atan2(v, u);
  const double h_im = 0.5 * std::log((1 + w) / (1 - w));
  const double h2_re = h_re * h_re - h_im * h_im;
  const double h2_im = 2 * h_re * h_im;
  const double h3_re = h2_re * h_re - h2_im * h_im;
  const double h3_im = h2_re * h_im + h2_im * h_re;
  const double z_re = h_re + g_re * h3_re - g_im * h3_im;
  const double z_im = h_im + g_re * h3_im + g_im * h3_re;
  return Xy{k_r * z_im, k_r * z_re};
}

engine::OpResult<Xy> Labrd::inv(Xy xy) const {
  const double h0_re = xy.y / k_r;
  const double h0_im = xy.x / k_r;
  double h_re = h0_re;
  double h_im = h0_im;
  bool settled = false;
  for (int i = 0; i < kLabrdNewtonSteps && !settled; ++i) {
    // H <- (H0 + 2 G H^3) / (1 + 3 G H^2)
    const double h2_re = h_re * h_re - h_im * h_im;
    const double h2_im = 2 * h_re * h_im;
    const double gh2_re = g_re * h2_re - g_im * h2_im;
    const double gh2_im = g_re * h2_im + g_im * h2_re;
    const double num_re = h0_re + 2 * (gh2_re * h_re - gh2_im * h_im);
    const double num_im = h0_im + 2 * (gh2_re * h_im + gh2_im * h_re);
    const double den_re = 1 + 3 * gh2_re;
    const double den_im = 3 * gh2_im;
    const double den = den_re * den_re + den_im * den_im;
    const double next_re = (num_re * den_re + num_im * den_im) / den;
    const double next_im = (num_im * den_re - num_re * den_im) / den;
    settled = std::fabs(next_re - h_re) <= kLabrdNewtonTol && std::fabs(next_im - h_im) <= kLabrdNewtonTol;
    h_re = next_re;
    h_im = next_im;
  }
  // The transverse Mercator's northing spans -pi..pi on the sphere; beyond it, or where Newton's method
  // does not settle, the point has no image on the ellipsoid.
  if (!settled || !(std::fabs(h_re) <= kPi) || !std::isfinite(h_im)) return outside_domain();
  const double cos_pt = 1 / std::cosh(h_im);
  const double sin_pt = std::tanh(h_im);
  const double cos_lt = std::cos(h_re);
  const double sin_lt = -std::sin(h_re);
  // Back from the frame of the centre to the sphere's own: x toward the meridian of the centre on the
  // equator, y east, z north.
  const double x = cos_pt * (cos_lt * cos_s + sin_lt * sin_s);
  const double y = sin_pt;
  const double z = cos_pt * (cos_lt * sin_s - sin_lt * cos_s);
  const double lam = std::atan2(y, x) / b;
  const double psi = (std::asinh(z / std::hypot(x, y)) - c_iso) / b;
  return Xy{lam, conformal.from_sinhpsi(std::sinh(psi))};
}

std::string Somerc::fmt() const {
  engine::DebugText t("Somerc");
  t.field("k_field", k_field).field("c", c).field("hlf_e", hlf_e).field("k_r", k_r).field("cosp0", cosp0);
  t.field("sinp0", sinp0).field("e", e).field("rone_es", rone_es);
  return t.str();
}

std::string Labrd::fmt() const {
  engine::DebugText t("Labrd");
  t.field("k_r", k_r).field("b", b).field("c_iso", c_iso).field("sin_s", sin_s).field("cos_s", cos_s);
  t.field("g_re", g_re).field("g_im", g_im).field("e", e);
  return t.str();
}

engine::OpResult<engine::OperationSetup> somerc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phi0 = ctx.phi0;
  const double e = ell.e;
  Somerc s;
  const double c0 = std::cos(phi0);
  const double s0 = std::sin(phi0);
  s.c = std::sqrt(1 + ell.es * c0 * c0 * c0 * c0 * ell.rone_es);
  s.sinp0 = s0 / s.c;
  const double phip0 = engine::aasin(s.sinp0);
  s.cosp0 = std::cos(phip0);
  s.hlf_e = 0.5 * e;
  s.k_field = log_tan_half(phip0) - s.c * (log_tan_half(phi0) - s.hlf_e * log_ratio(e * s0));
  s.k_r = ctx.k0 * std::sqrt(ell.one_es) / (1 - e * s0 * e * s0);
  s.e = e;
  s.rone_es = ell.rone_es;
  return boxed(s);
}

engine::OpResult<engine::OperationSetup> labrd_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phi0 = ctx.phi0;
  // A centre on the equator makes no Laborde grid (none in the dataset): refused.
  if (phi0 == 0) return illegal_value();
  const double az = ctx.params.get_angle("azi").value_or(0.0);
  MERIDRA_TRY(engine::GaussInit g, engine::gauss_ini(ell.e, phi0));
  Labrd l;
  l.k_r = ctx.k0 * g.rc;
  l.b = g.gauss.c;
  // The Gauss map multiplies tan(pi/4 + phi/2) by k: its logarithm adds to the isometric latitude.
  l.c_iso = std::log(g.gauss.k);
  l.sin_s = std::sin(g.chi0);
  l.cos_s = std::cos(g.chi0);
  l.g_re = (1 - std::cos(2 * az)) / 12;
  l.g_im = std::sin(2 * az) / 12;
  l.e = ell.e;
  l.conformal = engine::ConformalInverse(ell.e);
  return boxed(l);
}

}  // namespace meridra::projections
