/*
 * Projects onto a cone in two ways. Lcc sends single points through its own block methods, which
 * run the vector kernels on a copy of its constants; the inverse leaves them when the conformal
 * series does not serve. Lcca works point by point with a cubic in the meridian distance. The two
 * setup functions reject degenerate cones before dividing by their constants, so the methods rely
 * on a cone constant other than 0.
 */
#include "projections/lcc.hpp"

#include "projections/cone_geometry.hpp"

#include <cmath>
#include <limits>

namespace meridra::projections {
namespace {

constexpr double kEps = 1e-10;
constexpr int kLccaIterations = 10;
constexpr double kLccaTol = 1e-12;

double lcc_cone_factor_sphere(double phi) { return std::tan(kQuarterPi + 0.5 * phi); }

}  // namespace

engine::OpResult<Xy> Lcc::fwd(Xy lp) const { return point_by_block(*this, lp, false); }

engine::OpResult<Xy> Lcc::inv(Xy xy) const { return point_by_block(*this, xy, true); }

void Lcc::fwd_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  kLccLevels.for_block(n).fwd(kernel, x, y, state, n, failed);
}

void Lcc::inv_block(double* x, double* y, std::uint8_t* state, std::size_t n, std::uint8_t* failed) const {
  if (conformal.uses_series()) return kLccLevels.for_block(n).inv(kernel, x, y, state, n, failed);
  points_one_by_one([this](Xy p) { return inv_solved(p); }, x, y, state, n, failed);
}

engine::OpError Lcc::block_error() { return engine::OpError(engine::OpErrorKind::OutsideProjectionDomain); }

engine::OpResult<Xy> Lcc::inv_solved(Xy xy) const {
  const ConePolar polar = cone_polar(xy.x / k0, xy.y / k0, rho0, n);
  if (polar.rho == 0) return cone_apex(n);
  // Inverts rho = c ts^n. Since c has the sign of n, rho must carry that sign too, or the power
  // would get a negative base.
  const double phi = conformal.from_ts(std::pow(polar.rho / c, 1 / n));
  if (!std::isfinite(phi)) return outside_domain();
  return Xy{polar.lam(n), phi};
}

engine::OpResult<DualXy> Lcc::fwd_dual(Dual lam, Dual phi) const {
  Dual rho(0.0);
  // At the pole on the apex side rho stays 0 with zero derivatives; the opposite pole lies
  // infinitely far out and fails.
  if (std::fabs(std::fabs(phi.v) - kHalfPi) < kEps) {
    if (phi.v * n <= 0) return outside_domain();
  } else if (spherical) {
    rho = pow(tan(phi * 0.5 + kQuarterPi), -n) * c;
  } else {
    rho = pow(tsfn_dual(phi, sin(phi), e), n) * c;
  }
  const auto [x, y] = cone_point(rho, rho0, n, lam);
  return DualXy{x * k0, y * k0};
}

engine::OpResult<DualXy> Lcc::inv_dual(Dual, Dual) const { return not_supported(); }

engine::OpResult<Xy> Lcca::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  // Signed distance along the meridian from the origin latitude; positive s, to the north,
  // shortens the radius r.
  const double s = engine::mlfn(phi, std::sin(phi), std::cos(phi), en) - m0;
  const double r = r0 - s * (1 + c * s * s);
  return Xy{k0 * r * std::sin(l * lam), k0 * (r0 - r * std::cos(l * lam))};
}

engine::OpResult<Xy> Lcca::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double xp = x / k0;
  const double yp = y / k0;
  const double theta = std::atan2(xp, r0 - yp);
  // With xp = r sin(theta) and yp = r0 - r cos(theta) this equals r0 - r, the value of the cubic
  // in s, without subtracting two large radii.
  const double dr = yp - xp * std::tan(0.5 * theta);
  const double lam = theta / l;
  double s = dr;
  // Newton's method on s (1 + c s^2) = dr, starting from s = dr because the cubic term is small
  // near the origin. The last step is applied before the test; ten steps without convergence make
  // the point fail.
  for (int i = 0; i < kLccaIterations; ++i) {
    const double dif = (s * (1 + c * s * s) - dr) / (1 + 3 * c * s * s);
    s -= dif;
    if (std::fabs(dif) < kLccaTol) return Xy{lam, engine::inv_mlfn(s + m0, en)};
  }
  return outside_domain();
}

std::string Lcc::fmt() const {
  engine::DebugText t("Lcc");
  t.field("spherical", spherical).field("e", e).field("c", c).field("n", n).field("rho0", rho0).field("k0", k0);
  return t.str();
}

std::string Lcca::fmt() const {
  engine::DebugText t("Lcca");
  t.raw("en", en.fmt()).field("r0", r0).field("l", l).field("m0", m0).field("c", c).field("k0", k0);
  return t.str();
}

engine::OpResult<engine::OperationSetup> lcc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const engine::ParamSource& params = ctx.params;
  const bool has1 = params.has("lat_1");
  const bool has2 = params.has("lat_2");
  const bool has0 = params.has("lat_0");
  const double lat1 = has1 ? params.get_angle("lat_1").value_or(0.0) : 0.0;
  const double lat2 = has2 ? params.get_angle("lat_2").value_or(0.0) : 0.0;
  double phi0 = ctx.phi0;
  double phi1 = 0;
  double phi2 = 0;
  // lat_1 alone also sets the origin unless lat_0 is given: lat_1 = 45 degrees yields phi1 = phi2
  // = phi0 = 45. lat_2 alone is paired with the equator, and lat_0 alone is its own tangent
  // parallel. With none of them, all stay 0 and the next check refuses the cone.
  if (has1) {
    phi1 = lat1;
    phi2 = has2 ? lat2 : lat1;
    if (!has2 && !has0) phi0 = lat1;
  } else if (has2) {
    phi1 = 0;
    phi2 = lat2;
  } else if (has0) {
    phi1 = phi2 = ctx.phi0;
  } else {
    phi0 = 0;
  }

  // Parallels symmetric about the equator, such as 30 and -30 degrees, give a cone constant of 0,
  // by which c is divided.
  if (std::fabs(phi1 + phi2) < kEps || std::fabs(std::cos(phi1)) < kEps || std::fabs(phi1) >= kHalfPi ||
      std::fabs(std::cos(phi2)) < kEps || std::fabs(phi2) >= kHalfPi) {
    return illegal_value();
  }
  const bool secant = std::fabs(phi1 - phi2) >= kEps;

  Lcc l;
  const double e = ell.e;
  l.conformal = engine::ConformalInverse(e);
  const double es = ell.es;
  const double sin1 = std::sin(phi1);
  const double cos1 = std::cos(phi1);
  const bool at_pole = std::fabs(std::fabs(phi0) - kHalfPi) < kEps;
  if (es != 0) {
    const double m1 = cos1 / std::sqrt(1 - es * sin1 * sin1);
    const double t1 = engine::tsfn(phi1, sin1, e);
    if (secant) {
      const double sin2 = std::sin(phi2);
      const double m2 = std::cos(phi2) / std::sqrt(1 - es * sin2 * sin2);
      const double t2 = engine::tsfn(phi2, sin2, e);
      const double l1 = std::log(m1 / m2);
      if (l1 == 0) return illegal_value();
      const double l2 = std::log(t1 / t2);
      if (l2 == 0) return illegal_value();
      l.n = l1 / l2;
    } else {
      l.n = sin1;
    }
    // Chosen so that the radius at phi1 is m1 / n, which keeps that parallel true to scale.
    l.c = m1 * std::pow(t1, -l.n) / l.n;
    l.rho0 = at_pole ? 0 : l.c * std::pow(engine::tsfn(phi0, std::sin(phi0), e), l.n);
  } else {
    if (secant) {
      // This tangent is the reciprocal of the ellipsoid's t, hence phi2 over phi1 here and the
      // opposite signs in the exponents below.
      l.n = std::log(cos1 / std::cos(phi2)) /
            std::log(lcc_cone_factor_sphere(phi2) / lcc_cone_factor_sphere(phi1));
    } else {
      l.n = sin1;
    }
    if (l.n == 0) return illegal_value();
    l.c = cos1 * std::pow(lcc_cone_factor_sphere(phi1), l.n) / l.n;
    l.rho0 = at_pole ? 0 : l.c * std::pow(lcc_cone_factor_sphere(phi0), -l.n);
  }
  l.spherical = es == 0;
  l.e = e;
  l.k0 = ctx.k0;
  // Filled last: it holds copies, so a later change to c, n, rho0 or k0 would not reach the
  // kernels.
  l.kernel = LccCoeffs{l.c, l.n, l.rho0, l.k0, e, l.conformal.coeffs()};
  return from_state(l);
}

engine::OpResult<engine::OperationSetup> lcca_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  Lcca l;
  MERIDRA_TRY(l.en, engine::enfn(ell.n));
  const double phi0 = ctx.phi0;
  // On the equator the tangent below is 0 and r0 infinite, and the inverse would divide by l = 0.
  if (phi0 == 0) return illegal_value();
  const double s = std::sin(phi0);
  l.m0 = engine::mlfn(phi0, s, std::cos(phi0), l.en);
  const double n0 = 1 / std::sqrt(1 - ell.es * s * s);
  // n0 cubed supplies the 3/2 power in the meridian's radius of curvature. On a unit sphere both
  // radii are 1 and the cubic's coefficient is 1/6.
  const double r0_meridian = (1 - ell.es) * n0 * n0 * n0;
  l.r0 = n0 / std::tan(phi0);
  l.l = s;
  l.c = 1 / (6 * r0_meridian * n0);
  l.k0 = ctx.k0;
  return boxed(l);
}

}  // namespace meridra::projections
