/*
 * Converts between geographic and authalic latitude from one coefficient set. authalic_coeffs
 * fills an Apa, whose series_valid flag then picks the path in both directions. The caller's qp
 * scales q to a sine, so it must come from the same ellipsoid.
 */
#include "engine/core/series/authalic.hpp"

#include <cmath>

#include "engine/core/debug_text.hpp"
#include "engine/core/series/auxlat.hpp"

namespace meridra::engine {

double qsfn(double sphi, double e, double one_es) noexcept {
  // As e tends to 0 both terms below tend to sphi, hence 2 sphi; the negated test also catches a
  // NaN e.
  if (!(e >= 1e-7)) return 2 * sphi;
  double x = e * sphi;
  double d = 1 - x * x;
  if (d == 0) return HUGE_VAL;
  return one_es * (sphi / d + atanh_log1p(x) / e);
}

std::string Apa::fmt() const {
  return DebugText("Apa")
      .field("inv", inv).field("fwd", fwd).field("series_valid", series_valid).field("n", n).field("e", e)
      .field("es", es).field("one_es", one_es).str();
}

OpResult<Apa> authalic_coeffs(double n, double e, double es, double one_es) {
  Apa c;
  c.n = n;
  c.e = e;
  c.es = es;
  c.one_es = one_es;
  MERIDRA_CHECK(auxlat_coeffs(n, AuxLatitude::Authalic, AuxLatitude::Geographic, c.inv, 6));
  c.series_valid = std::fabs(n) < 0.01;
  if (c.series_valid) MERIDRA_CHECK(auxlat_coeffs(n, AuxLatitude::Geographic, AuxLatitude::Authalic, c.fwd, 6));
  return c;
}

double authalic_lat(double phi, double sphi, double cphi, const Apa& c, double qp) noexcept {
  if (c.series_valid) return auxlat_convert_sc(phi, sphi, cphi, c.fwd, 6);
  double r = qsfn(sphi, c.e, c.one_es) / qp;
  // Rounding near a pole can take the ratio past 1, where asin gives NaN.
  if (std::fabs(r) > 1) r = r > 0 ? 1.0 : -1.0;
  return std::asin(r);
}

double authalic_lat_inverse(double beta, const Apa& c, double qp) noexcept {
  double phi = auxlat_convert(beta, c.inv, 6);
  if (c.series_valid) return phi;
  double target = std::sin(beta) * qp / c.one_es;
  // Newton steps on q / one_es, whose derivative in phi is 2 cos(phi) / t^2, starting from the
  // series result.
  for (int i = 0; i < 10; ++i) {
    double s = std::sin(phi);
    double t = 1 - c.es * s * s;
    double delta = (t * t / (2 * std::cos(phi))) * (target - s / t - atanh_log1p(c.e * s) / c.e);
    if (!(std::fabs(delta) >= 1e-15)) break;
    phi += delta;
  }
  return phi;
}

}  // namespace meridra::engine
