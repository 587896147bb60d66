// Conformal latitude helpers: ts = exp(-psi), the Newton solution tan(phi) from sinh(psi), phi2, and
// the inverse conformal latitude without iteration.
#pragma once

#include <array>

namespace meridra::engine {

double tsfn(double phi, double sphi, double e) noexcept;
double sinhpsi2tanphi(double taup, double e) noexcept;
double phi2(double ts, double e) noexcept;

// The geographic latitude of a conformal latitude chi on one ellipsoid. For flattenings up to the
// Earth's and somewhat beyond (third flattening n <= kSeriesMaxN) it sums Karney's order-6 Fourier
// series phi = chi + sum c_k sin(2k chi): the terms left out are about 100 n^7, under 1e-16 rad, so the
// sum is as accurate as the Newton solution and costs one Clenshaw recurrence. Flatter ellipsoids
// solve by Newton (sinhpsi2tanphi). Immutable after construction; const methods are thread-safe.
class ConformalInverse {
 public:
  static constexpr double kSeriesMaxN = 0.0025;

  ConformalInverse() = default;  // the sphere: phi = chi
  explicit ConformalInverse(double e) noexcept;

  // phi from chi, given its sine and cosine (cos chi >= 0).
  double from_conformal(double chi, double sin_chi, double cos_chi) const noexcept;
  // phi from tau' = sinh(psi) = tan(chi).
  double from_sinhpsi(double taup) const noexcept;
  // phi from ts = exp(-psi) = tan(pi/4 - chi/2).
  double from_ts(double ts) const noexcept;
  bool uses_series() const noexcept { return series_; }
  // The series' coefficients (all 0 on the sphere and where the series does not serve).
  const std::array<double, 6>& coeffs() const noexcept { return c_; }

 private:
  double e_ = 0;
  bool series_ = true;
  std::array<double, 6> c_{};
};

}  // namespace meridra::engine
