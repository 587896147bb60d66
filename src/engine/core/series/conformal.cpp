#include "engine/core/series/conformal.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/series/auxlat.hpp"

namespace meridra::engine {

double tsfn(double phi, double sphi, double e) noexcept {
  double cphi = std::cos(phi);
  double factor = sphi > 0 ? cphi / (1 + sphi) : (1 - sphi) / cphi;
  return std::exp(e * atanh_log1p(e * sphi)) * factor;
}

double sinhpsi2tanphi(double taup, double e) noexcept {
  double e2m = 1 - e * e;
  double tau = std::fabs(taup) > 70 ? taup * std::exp(e * atanh_log1p(e)) : taup / e2m;
  if (!(std::fabs(tau) < 134217728.0)) return tau;
  double stol = 1.4901161193847657e-9 * std::fmax(1.0, std::fabs(taup));
  for (int i = 0; i < 5; ++i) {
    double tau1 = std::sqrt(1 + tau * tau);
    double sig = std::sinh(e * atanh_log1p(e * tau / tau1));
    double taupa = std::sqrt(1 + sig * sig) * tau - sig * tau1;
    double dtau = (taup - taupa) * (1 + e2m * tau * tau) / (e2m * tau1 * std::sqrt(1 + taupa * taupa));
    tau += dtau;
    if (!(std::fabs(dtau) >= stol)) break;
  }
  return tau;
}

double phi2(double ts, double e) noexcept { return std::atan(sinhpsi2tanphi((1 / ts - ts) / 2, e)); }

}  // namespace meridra::engine
