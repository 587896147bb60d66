/*
 * Computes distance along the meridian from the equator, in units of the semi-major axis, and the
 * latitude at a given distance, by two separate routes. enfn packs the radius factor and both
 * coefficient sets, so mlfn and inv_mlfn are each one direct sum. mdist_ini builds a table whose
 * length depends on es; mdist sums it, and inv_mdist calls mdist inside a Newton loop.
 */
#include "engine/core/series/meridian.hpp"

#include <cmath>
#include <span>

#include "engine/core/debug_text.hpp"
#include "engine/core/series/auxlat.hpp"

namespace meridra::engine {

std::string EnFn::fmt() const { return DebugText("EnFn").field("data", data).str(); }

OpResult<EnFn> enfn(double n) {
  EnFn en;
  en.data[0] = rectifying_radius(n);
  std::span<double> d(en.data);
  MERIDRA_CHECK(auxlat_coeffs(n, AuxLatitude::Geographic, AuxLatitude::Rectifying, d.subspan(1, 6), 6));
  MERIDRA_CHECK(auxlat_coeffs(n, AuxLatitude::Rectifying, AuxLatitude::Geographic, d.subspan(7, 6), 6));
  return en;
}

double mlfn(double phi, double sphi, double cphi, const EnFn& en) noexcept {
  std::span<const double> d(en.data);
  return en.data[0] * (phi + clenshaw_sin_sum(sphi, cphi, d.subspan(1, 6), 6));
}

double inv_mlfn(double m, const EnFn& en) noexcept {
  double mu = m / en.data[0];
  std::span<const double> d(en.data);
  return mu + clenshaw_sin_sum(std::sin(mu), std::cos(mu), d.subspan(7, 6), 6);
}

std::string Mdist::fmt() const {
  return DebugText("Mdist").field("b", b).field("nb", nb).field("es", es).field("E", E).str();
}

Mdist mdist_ini(double es) {
  double numf = 1, twon1 = 1, denf = 1, denfi = 1, twon = 4, ens = es, big_es = 1;
  std::vector<double> terms;  // E_1, E_2, ...
  int count = 20;
  for (int i = 1; i <= 19; ++i) {
    numf *= twon1 * twon1;
    double ei = ens * numf / (twon * denf * denf * twon1);
    terms.push_back(ei);
    double es_new = big_es - ei;
    // A term too small to change the sum ends the series; es = 0 stops at i = 1 and leaves the
    // single coefficient b[0] = 0.
    if (es_new == big_es) {
      count = i;
      break;
    }
    ens *= es;
    twon *= 4;
    denfi += 1;
    denf *= denfi;
    twon1 += 2;
    big_es = es_new;
  }
  Mdist m;
  m.es = es;
  m.E = big_es;
  m.b.resize(static_cast<std::size_t>(count));
  double r = 1 - big_es;
  m.b[0] = r;
  double numer = 1, denom = 1;
  for (int j = 1; j < count; ++j) {
    // r is the tail of the series after E_j: b[0] = E_1 + E_2 + ..., b[1] = 2/3 (E_2 + ...), b[2]
    // = 8/15 (E_3 + ...).
    r -= terms[static_cast<std::size_t>(j - 1)];
    numer *= 2.0 * j;
    denom *= 2.0 * j + 1;
    m.b[static_cast<std::size_t>(j)] = r * numer / denom;
  }
  m.nb = count - 1;
  return m;
}

double mdist(double phi, double sphi, double cphi, const Mdist& m) noexcept {
  double sc = sphi * cphi;
  double s2 = sphi * sphi;
  // Horner's scheme in sin^2 phi starts at b[nb], so b must already be filled by mdist_ini.
  double sum = m.b[static_cast<std::size_t>(m.nb)];
  for (int j = m.nb - 1; j >= 0; --j) sum = sum * s2 + m.b[static_cast<std::size_t>(j)];
  return phi * m.E - m.es * sc / std::sqrt(1 - m.es * s2) + sc * sum;
}

double inv_mdist(double dist, const Mdist& m) noexcept {
  double phi = dist;
  for (int i = 0; i < 20; ++i) {
    double s = std::sin(phi);
    double t = 1 - m.es * s * s;
    // Divides the residual by the meridian's slope (1 - es) / t^(3/2).
    double step = (mdist(phi, s, std::cos(phi), m) - dist) * t * std::sqrt(t) / (1 - m.es);
    phi -= step;
    if (std::fabs(step) < 1e-14) break;
  }
  return phi;
}

}  // namespace meridra::engine
