/*
 * Maps the surroundings of phi0 to a raised plane and back, with coefficients that col_urban_new
 * computes once. fwd scales the northing by the curvature at the latitude midway to the origin,
 * while inv uses the fixed c_coeff and d_coeff. With h_0 = 0 the height factors are all 1 and the
 * two undo each other algebraically.
 */
#include "projections/col_urban.hpp"

#include <cmath>

namespace meridra::projections {

engine::OpResult<Xy> ColUrban::fwd(Xy lp) const {
  const double lam = lp.x;
  const double phi = lp.y;
  const double s = std::sin(phi);
  const double w = 1 - es * s * s;
  if (w <= 0) return outside_domain();
  const double sm = std::sin(0.5 * (phi + phi0));
  const double wm = 1 - es * sm * sm;
  if (wm <= 0) return outside_domain();
  const double rho_m = (1 - es) / std::pow(wm, 1.5);
  const double g = 1 + h0 / rho_m;
  const double l = lam * std::cos(phi) / std::sqrt(w);
  return Xy{a_coeff * l, g * rho0 * ((phi - phi0) + b_coeff * l * l)};
}

engine::OpResult<Xy> ColUrban::inv(Xy xy) const {
  const double x = xy.x;
  const double y = xy.y;
  const double xc = x / c_coeff;
  const double phi = phi0 + y / d_coeff - b_coeff * xc * xc;
  const double s = std::sin(phi);
  const double w = 1 - es * s * s;
  if (w <= 0) return outside_domain();
  const double c = std::cos(phi);
  // The longitude is undetermined at a pole and the division below would blow up; in doubles
  // cos(pi/2) is about 6e-17, under this limit.
  if (std::fabs(c) < 1e-15) return outside_domain();
  return Xy{x / (c * c_coeff / std::sqrt(w)), phi};
}

std::string ColUrban::fmt() const {
  engine::DebugText t("ColUrban");
  t.field("h0", h0).field("rho0", rho0).field("a_coeff", a_coeff).field("b_coeff", b_coeff).field("c_coeff", c_coeff);
  t.field("d_coeff", d_coeff).field("es", es).field("phi0", phi0);
  return t.str();
}

engine::OpResult<engine::OperationSetup> col_urban_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phi0 = ctx.phi0;
  const double s = std::sin(phi0);
  const double w = 1 - ell.es * s * s;
  if (w <= 0) return illegal_value();
  ColUrban c;
  // Divided by the semi-major axis because rho0 and nu0 are computed for an ellipsoid with a = 1.
  c.h0 = ctx.params.get_f64("h_0").value_or(0.0) / ell.a;
  c.rho0 = (1 - ell.es) / std::pow(w, 1.5);
  const double nu0 = 1 / std::sqrt(w);
  c.a_coeff = 1 + c.h0 / nu0;
  c.b_coeff = std::tan(phi0) / (2 * c.rho0 * nu0);
  c.c_coeff = 1 + c.h0;
  c.d_coeff = c.rho0 * (1 + c.h0 / (1 - ell.es));
  c.es = ell.es;
  c.phi0 = phi0;
  return boxed(c);
}

}  // namespace meridra::projections
