/*
 * Converts between geographic and conformal latitude on an ellipsoid of eccentricity e. tsfn goes
 * forward to ts; the way back goes through tau' = sinh(psi), which sinhpsi2tanphi solves by
 * Newton. ConformalInverse chooses once, at construction, between that solver and a Clenshaw sum,
 * and its calls then follow that choice.
 */
#include "engine/core/series/conformal.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/angles.hpp"
#include "engine/core/series/auxlat.hpp"

namespace meridra::engine {

double tsfn(double phi, double sphi, double e) noexcept {
  double cphi = std::cos(phi);
  // Both forms equal tan(pi/4 - phi/2); switching on the sign keeps 1 - sin phi from cancelling
  // near the north pole and 1 + sin phi near the south.
  double factor = sphi > 0 ? cphi / (1 + sphi) : (1 - sphi) / cphi;
  return std::exp(e * atanh_log1p(e * sphi)) * factor;
}

double sinhpsi2tanphi(double taup, double e) noexcept {
  double e2m = 1 - e * e;
  double tau = std::fabs(taup) > 70 ? taup * std::exp(e * atanh_log1p(e)) : taup / e2m;
  // From 2^27 on, 1 + tau^2 rounds to tau^2, so the starting value stands; the negated test also
  // returns NaN here.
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

ConformalInverse::ConformalInverse(double e) noexcept : e_(e) {
  // n = f / (2 - f), with sqrt(1 - e^2) = 1 - f.
  const double b = std::sqrt((1 - e) * (1 + e));
  const double n = (1 - b) / (1 + b);
  series_ = std::fabs(n) <= kSeriesMaxN;
  // With f = 1/298, n is about 0.0017 and the series serves; with f = 1/100 it is about 0.005, and
  // c_ stays zero.
  if (series_) (void)auxlat_coeffs(n, AuxLatitude::Conformal, AuxLatitude::Geographic, c_, 6);
}

double ConformalInverse::from_conformal(double chi, double sin_chi, double cos_chi) const noexcept {
  if (series_) return chi + clenshaw_sin_sum6(sin_chi, cos_chi, c_);
  return std::atan(sinhpsi2tanphi(sin_chi / cos_chi, e_));
}

double ConformalInverse::from_sinhpsi(double taup) const noexcept {
  if (!series_) return std::atan(sinhpsi2tanphi(taup, e_));
  // sin and cos of chi = atan(tau') from tau' alone; past 2^27 the 1 under the root no longer counts,
  // and an infinite tau' is a pole.
  const bool big = !(std::fabs(taup) < 134217728.0);
  const double secant = big ? std::fabs(taup) : std::sqrt(1 + taup * taup);
  const double sin_chi = big ? std::copysign(1.0, taup) : taup / secant;
  return from_conformal(std::atan(taup), sin_chi, 1 / secant);
}

double ConformalInverse::from_ts(double ts) const noexcept { return from_sinhpsi((1 / ts - ts) / 2); }

}  // namespace meridra::engine
