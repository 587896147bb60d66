/*
 * Maps the ellipsoid conformally onto a sphere and back. gauss_ini derives the constants from the
 * eccentricity and the latitude of origin, and both directions need that same Gauss. The forward
 * map is closed, while the inverse is a fixed-point iteration on latitude.
 */
#include "engine/core/series/gauss.hpp"

#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::engine {

namespace {

double srat(double esinp, double ratexp) { return std::pow((1 - esinp) / (1 + esinp), ratexp); }
}  // namespace

std::string Gauss::fmt() const {
  return DebugText("Gauss").field("c", c).field("k", k).field("e", e).field("ratexp", ratexp).str();
}

OpResult<GaussInit> gauss_ini(double e, double phi0) {
  double es = e * e;
  double sphi = std::sin(phi0);
  double cphi = std::cos(phi0);
  // From here cphi holds cos^2 phi0, so its square in c is the fourth power.
  cphi *= cphi;
  double c = 1 + es * cphi * cphi / (1 - es);
  if (c == 0) return illegal_value();
  Gauss g;
  g.e = e;
  g.c = std::sqrt(c);
  double chi0 = std::asin(sphi / g.c);
  g.ratexp = 0.5 * g.c * e;
  double f = srat(e * sphi, g.ratexp);
  if (f == 0) return illegal_value();
  // At the south pole tan(phi0/2 + pi/4) vanishes and the general form would approach 0/0.
  if (phi0 / 2 + kQuarterPi < 1e-10) {
    g.k = 1 / f;
  } else {
    g.k = std::tan(chi0 / 2 + kQuarterPi) / (f * std::pow(std::tan(phi0 / 2 + kQuarterPi), g.c));
  }
  double rc = std::sqrt(1 - es) / (1 - es * sphi * sphi);
  return GaussInit{g, chi0, rc};
}

Coord2 gauss_forward(Coord2 lp, const Gauss& g) noexcept {
  double phi = 2 * std::atan(g.k * std::pow(std::tan(lp.y / 2 + kQuarterPi), g.c) *
                             srat(g.e * std::sin(lp.y), g.ratexp)) -
               kHalfPi;
  return Coord2{g.c * lp.x, phi};
}

OpResult<Coord2> gauss_inverse(Coord2 lp, const Gauss& g) {
  double lam = lp.x / g.c;
  double num = std::pow(std::tan(lp.y / 2 + kQuarterPi) / g.k, 1 / g.c);
  double phi = lp.y;
  for (int i = 0; i < 20; ++i) {
    // The exponent is -ratexp / c = -e/2, because num already took the 1/c root. On a sphere (e =
    // 0) srat is 1 and the second pass confirms the first.
    double next = 2 * std::atan(num * srat(g.e * std::sin(phi), -0.5 * g.e)) - kHalfPi;
    if (std::fabs(next - phi) < 1e-14) return Coord2{lam, next};
    phi = next;
  }
  return common::Err{OpError(OpErrorKind::NoConvergence)};
}

}  // namespace meridra::engine
