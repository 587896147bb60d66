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
constexpr int kLabrdIterations = 20;
constexpr double kLabrdTol = 1e-12;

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
  const double lam = lp.x;
  const double phi = lp.y;
  const double a = a_coeff;
  const double v1 = a * log_tan_half(phi);
  const double t = e * std::sin(phi);
  const double v2 = 0.5 * e * a * log_ratio(t);
  const double ps = 2 * (std::atan(std::exp(v1 - v2 + c_const)) - kQuarterPi);
  const double i1 = ps - p0s;
  const double cs = std::cos(ps);
  const double sn = std::sin(ps);
  const double cs2 = cs * cs;
  const double sn2 = sn * sn;
  const double i4 = a * cs;
  const double i2 = 0.5 * a * i4 * sn;
  const double i3 = i2 * a * a * (5 * cs2 - sn2) / 12;
  double i6 = i4 * a * a;
  const double i5 = i6 * (cs2 - sn2) / 6;
  i6 = i6 * a * a * (5 * cs2 * cs2 + sn2 * (sn2 - 18 * cs2)) / 120;
  const double l2 = lam * lam;
  double x = k_rg * lam * (i4 + l2 * (i5 + l2 * i6));
  double y = k_rg * (i1 + l2 * (i2 + l2 * i3));
  const double x2 = x * x;
  const double y2 = y * y;
  const double w1 = 3 * x * y2 - x * x2;
  const double w2 = y * y2 - 3 * x2 * y;
  x += ca * w1 + cb * w2;
  y += ca * w2 - cb * w1;
  return Xy{x, y};
}

engine::OpResult<Xy> Labrd::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double a = a_coeff;
  const double x2 = x * x;
  const double y2 = y * y;
  const double v1 = 3 * x * y2 - x * x2;
  const double v2 = y * y2 - 3 * x2 * y;
  const double v3 = x * (5 * y2 * y2 + x2 * (x2 - 10 * y2));
  const double v4 = y * (5 * x2 * x2 + y2 * (y2 - 10 * x2));
  const double xp = x - ca * v1 - cb * v2 + cc * v3 + cd * v4;
  const double yp = y + cb * v1 - ca * v2 - cd * v3 + cc * v4;
  const double ps = p0s + yp / k_rg;
  double pe = ps + phi0 - p0s;
  for (int i = 0; i < kLabrdIterations; ++i) {
    const double w1 = a * log_tan_half(pe);
    const double t = e * std::sin(pe);
    const double w2 = 0.5 * e * a * log_ratio(t);
    const double d = ps - 2 * (std::atan(std::exp(w1 - w2 + c_const)) - kQuarterPi);
    pe += d;
    if (std::fabs(d) < kLabrdTol) break;
  }
  double t = e * std::sin(pe);
  t = 1 - t * t;
  const double re = one_es / (t * std::sqrt(t));
  const double tn = std::tan(ps);
  const double t2 = tn * tn;
  const double s = k_rg * k_rg;
  double d = re * k0 * k_rg;
  const double i7 = tn / (2 * d);
  const double i8 = tn * (5 + 3 * t2) / (24 * d * s);
  d = std::cos(ps) * k_rg * a;
  const double i9 = 1 / d;
  d = d * s;
  const double i10 = (1 + 2 * t2) / (6 * d);
  const double i11 = (5 + t2 * (28 + 24 * t2)) / (120 * d * s);
  const double xp2 = xp * xp;
  const double lam = xp * (i9 + xp2 * (xp2 * i11 - i10));
  const double phi = pe + xp2 * (i8 * xp2 - i7);
  // Far outside the grid the latitude iteration runs away; report that instead of NaN.
  if (!std::isfinite(lam) || !std::isfinite(phi)) return outside_domain();
  return Xy{lam, phi};
}

std::string Somerc::fmt() const {
  engine::DebugText t("Somerc");
  t.field("k_field", k_field).field("c", c).field("hlf_e", hlf_e).field("k_r", k_r).field("cosp0", cosp0);
  t.field("sinp0", sinp0).field("e", e).field("rone_es", rone_es);
  return t.str();
}

std::string Labrd::fmt() const {
  engine::DebugText t("Labrd");
  t.field("k_rg", k_rg).field("p0s", p0s).field("a_coeff", a_coeff).field("c_const", c_const).field("ca", ca);
  t.field("cb", cb).field("cc", cc).field("cd", cd).field("phi0", phi0).field("k0", k0).field("e", e);
  t.field("one_es", one_es);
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
  if (phi0 == 0) return illegal_value();
  const double az = ctx.params.get_angle("azi").value_or(0.0);
  Labrd l;
  const double s = std::sin(phi0);
  const double t = 1 - ell.es * s * s;
  const double n = 1 / std::sqrt(t);
  const double r = ell.one_es * n / t;
  l.k_rg = ctx.k0 * std::sqrt(n * r);
  l.p0s = std::atan(std::sqrt(r / n) * std::tan(phi0));
  l.a_coeff = s / std::sin(l.p0s);
  l.c_const = log_tan_half(l.p0s) + 0.5 * ell.e * l.a_coeff * log_ratio(ell.e * s) -
              l.a_coeff * log_tan_half(phi0);
  const double q = 1 / (12 * l.k_rg * l.k_rg);
  l.ca = (1 - std::cos(2 * az)) * q;
  l.cb = std::sin(2 * az) * q;
  l.cc = 3 * (l.ca * l.ca - l.cb * l.cb);
  l.cd = 6 * l.ca * l.cb;
  l.phi0 = phi0;
  l.k0 = ctx.k0;
  l.e = ell.e;
  l.one_es = ell.one_es;
  return boxed(l);
}

}  // namespace meridra::projections
