#include "projections/moll_sinu.hpp"

#include <array>
#include <cmath>

#include "projections/monotone_root.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;
using engine::aasin;

namespace {

struct MollTheta {
  double theta;  // the auxiliary angle
  double cos_theta, sin_theta;
};

// The series u - sin u = u^3/3! - u^5/5! + ... to u^21/21!, whose next term is below the rounding for u < 1.
constexpr std::array<double, 10> kUMinusSinU = [] {
  std::array<double, 10> c{};
  double factorial = 6;
  for (int k = 1; k <= 10; ++k) {
    if (k > 1) factorial *= (2 * k) * (2 * k + 1);
    c[k - 1] = (k % 2 ? 1 : -1) / factorial;
  }
  return c;
}();

// u - sin u, by its series below 1 where the two would cancel: the leading u^3 / 6 keeps every digit.
double u_minus_sin_u(double u) {
  if (u >= 1) return u - std::sin(u);
  double u2 = u * u, sum = 0;
  for (std::size_t i = kUMinusSinU.size(); i-- > 0;) sum = sum * u2 + kUMinusSinU[i];
  return sum * u * u2;
}

// 2 theta + sin 2 theta = c_p sin phi, with c_p standing for pi in Mollweide itself. There the root at
// the pole is a triple one, where Newton crawls and any tolerance stops it well short of the pole, leaving
// the pole a line rather than a point. So near the pole the distance u = pi - 2 theta is solved from
// u - sin u = pi - c_p |sin phi|, whose root is simple for u > 0, with 1 - |sin phi| written
// cos^2 phi / (1 + |sin phi|) to keep its digits; the rest of the map solves for 2 theta directly.
MollTheta moll_theta(double c_p, double phi) {
  double sign = phi < 0 ? -1.0 : 1.0;
  double a = std::fabs(std::sin(phi));
  // The double nearest the pole stands for the pole: its cosine is 0, not the 6e-17 of its rounding, so
  // that Mollweide's pole is the point u = 0.
  double c = std::fabs(phi) == kHalfPi ? 0.0 : std::cos(phi);
  double r = (kPi - c_p) + c_p * (c * c / (1 + a));
  if (r < 1) {
    double u = monotone_root(
        [r](double v) {
          double h = std::sin(0.5 * v);
          return ValueSlope{u_minus_sin_u(v) - r, 2 * h * h};
        },
        0.0, kPi, std::cbrt(6 * r));
    double h = 0.5 * u;
    return {sign * (kHalfPi - h), std::sin(h), sign * std::cos(h)};
  }
  double k = c_p * a;
  double t = monotone_root([k](double v) { return ValueSlope{v + std::sin(v) - k, 1 + std::cos(v)}; }, 0.0,
                           kPi, 0.5 * k);
  double h = 0.5 * t;
  return {sign * h, std::cos(h), sign * std::sin(h)};
}

}  // namespace

std::string MollConstants::fmt(const char* name) const {
  return engine::DebugText(name).field("c_x", c_x).field("c_y", c_y).field("c_p", c_p).str();
}

OpResult<Coord2> MollConstants::fwd(Coord2 lp) const {
  MollTheta t = moll_theta(c_p, lp.y);
  return Coord2{c_x * lp.x * t.cos_theta, c_y * t.sin_theta};
}

OpResult<Coord2> MollConstants::inv(Coord2 xy) const {
  double theta = aasin(xy.y / c_y);
  double lam = xy.x / (c_x * std::cos(theta));
  if (!(std::fabs(lam) < kPi)) return outside_domain();
  return Coord2{lam, aasin((2 * theta + std::sin(2 * theta)) / c_p)};
}

OpResult<DualPair> Moll::fwd_dual(Dual lam, Dual phi) const {
  MollTheta t = moll_theta(c_p, phi.v);
  // Implicit derivative of 2 theta + sin 2 theta = c_p sin phi: c_p cos phi / (4 cos^2 theta). At the
  // pole it grows without bound; it is taken as 0 there (the parallel degenerates to a point).
  double den = 4 * t.cos_theta * t.cos_theta;
  double d = den != 0 ? c_p * std::cos(phi.v) / den : 0.0;
  Dual cos_theta{t.cos_theta, -t.sin_theta * d * phi.d1, -t.sin_theta * d * phi.d2};
  Dual sin_theta{t.sin_theta, t.cos_theta * d * phi.d1, t.cos_theta * d * phi.d2};
  return DualPair{c_x * lam * cos_theta, c_y * sin_theta};
}

OpResult<DualPair> Moll::inv_dual(Dual x, Dual y) const {
  double theta = aasin(y.v / c_y);
  double c = std::cos(theta);
  double lam0 = std::fabs(c) > 1e-10 ? x.v / (c * c_x) : 0.0;
  double phi0 = aasin((2 * theta + std::sin(2 * theta)) / c_p);
  Moll self = *this;
  return refine_inverse_dual([self](Dual l, Dual p) { return self.fwd_dual(l, p); }, x.v, y.v, lam0, phi0);
}

std::string Sinu::fmt() const {
  return engine::DebugText("Sinu").field("es", es).raw("en", en.fmt()).field("spherical", spherical).str();
}

OpResult<Coord2> Sinu::fwd(Coord2 lp) const {
  if (spherical) return Coord2{lp.x * std::cos(lp.y), lp.y};
  double s = std::sin(lp.y), c = std::cos(lp.y);
  return Coord2{lp.x * c / std::sqrt(1 - es * s * s), engine::mlfn(lp.y, s, c, en)};
}

OpResult<Coord2> Sinu::inv(Coord2 xy) const {
  if (spherical) return Coord2{xy.x / std::cos(xy.y), xy.y};
  double phi = engine::inv_mlfn(xy.y, en);
  double s = std::fabs(phi);
  if (s < kHalfPi) {
    double sp = std::sin(phi);
    return Coord2{xy.x * std::sqrt(1 - es * sp * sp) / std::cos(phi), phi};
  }
  // A footpoint a rounding error past the pole is the pole itself.
  if (s - 1e-10 < kHalfPi) return Coord2{0, phi};
  return outside_domain();
}

OpResult<DualPair> Sinu::fwd_dual(Dual lam, Dual phi) const {
  if (!spherical) return not_supported();
  return DualPair{lam * cos(phi), phi};
}

OpResult<DualPair> Sinu::inv_dual(Dual x, Dual y) const {
  if (!spherical) return not_supported();
  return DualPair{x / cos(y), y};
}

std::string GnSinuConstants::fmt(const char* name) const {
  return engine::DebugText(name).field("m", m).field("n", n).field("c_x", c_x).field("c_y", c_y).str();
}

OpResult<Coord2> GnSinuConstants::fwd(Coord2 lp) const {
  double theta = lp.y;
  if (m != 0) {
    double k = n * std::sin(lp.y);
    int i = 8;
    for (; i; --i) {
      double v = (m * theta + std::sin(theta) - k) / (m + std::cos(theta));
      theta -= v;
      if (std::fabs(v) < 1e-7) break;
    }
    if (!i) return outside_domain();
  } else if (n != 1) {
    theta = aasin(n * std::sin(lp.y));
  }
  return Coord2{c_x * lp.x * (m + std::cos(theta)), c_y * theta};
}

OpResult<Coord2> GnSinuConstants::inv(Coord2 xy) const {
  double theta = xy.y / c_y;
  double phi = theta;
  if (m != 0) {
    phi = aasin((m * theta + std::sin(theta)) / n);
  } else if (n != 1) {
    phi = aasin(std::sin(theta) / n);
  }
  return Coord2{xy.x / (c_x * (m + std::cos(theta))), phi};
}

std::string Urmfps::fmt() const { return engine::DebugText("Urmfps").field("n", n).field("c_y", c_y).str(); }

OpResult<Coord2> Urmfps::fwd(Coord2 lp) const {
  double p = aasin(n * std::sin(lp.y));
  return Coord2{0.8773826753 * lp.x * std::cos(p), c_y * p};
}

OpResult<Coord2> Urmfps::inv(Coord2 xy) const {
  double p = xy.y / c_y;
  double phi = aasin(std::sin(p) / n);
  double c = std::cos(p);
  if (c == 0) return outside_domain();
  return Coord2{xy.x / (0.8773826753 * c), phi};
}

std::string Urm5::fmt() const {
  return engine::DebugText("Urm5").field("n", n).field("m", m).field("rmn", rmn).field("q3", q3).str();
}

OpResult<Coord2> Urm5::fwd(Coord2 lp) const {
  double p = aasin(n * std::sin(lp.y));
  return Coord2{m * lp.x * std::cos(p), rmn * p * (1 + q3 * p * p)};
}

engine::OperationSetup moll_setup() {
  return from_state(Moll{{0.9003163161571062, 1.4142135623730951, 3.141592653589793}});
}
engine::OperationSetup wag4_setup() {
  return boxed(Wag4{{0.8630951398862577, 1.5654814159993378, 2.960420506177634}});
}
engine::OperationSetup wag5_setup() { return boxed(Wag5{{0.90977, 1.65014, 3.00896}}); }

OpResult<engine::OperationSetup> sinu_setup(const engine::ProjectionContext& ctx) {
  MERIDRA_TRY(engine::EnFn en, engine::enfn(ctx.ellipsoid.n));
  double es = ctx.ellipsoid.es;
  return from_state(Sinu{es, en, es == 0});
}

OpResult<engine::OperationSetup> gn_sinu_setup(const engine::ProjectionContext& ctx) {
  auto m = ctx.params.get_f64("m");
  if (!m) return missing_param();
  auto n = ctx.params.get_f64("n");
  if (!n) return missing_param();
  if (*m < 0 || *n <= 0) return illegal_value();
  double c_y = std::sqrt((*m + 1) / *n);
  return boxed(GnSinu{{*m, *n, c_y / (*m + 1), c_y}});
}

engine::OperationSetup mbtfps_setup() {
  return boxed(GnSinu{{0.5, 1.7853981633974483, 0.6110641829418343, 0.9165962744127515}});
}
engine::OperationSetup eck6_setup() {
  return boxed(Eck6{{1.0, 2.5707963267948966, 0.4410127717245515, 0.882025543449103}});
}

OpResult<engine::OperationSetup> urmfps_setup(const engine::ProjectionContext& ctx) {
  auto n = ctx.params.get_f64("n");
  if (!n) return missing_param();
  if (!(*n > 0 && *n <= 1)) return illegal_value();
  return boxed(Urmfps{*n, 1.139753528477 / *n});
}

engine::OperationSetup wag1_setup() { return boxed(Urmfps{0.8660254037844386, 1.3160740129520434}); }

OpResult<engine::OperationSetup> urm5_setup(const engine::ProjectionContext& ctx) {
  auto n = ctx.params.get_f64("n");
  if (!n) return missing_param();
  if (!(*n > 0 && *n <= 1)) return illegal_value();
  auto q = ctx.params.get_f64("q");
  double q3 = q ? *q / 3 : 0.0;
  double alpha = ctx.params.get_angle("alpha").value_or(0.0);
  double t = *n * std::sin(alpha);
  double o = 1 - t * t;
  if (o == 0) return illegal_value();
  double m = std::cos(alpha) / std::sqrt(o);
  double u = *n * m;
  if (u == 0) return illegal_value();
  return boxed(Urm5{*n, m, 1 / u, q3});
}

}  // namespace meridra::projections
