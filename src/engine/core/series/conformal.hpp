// Conformal latitude helpers: ts = exp(-psi), the Newton solution tan(phi) from sinh(psi), and phi2.
#pragma once

namespace meridra::engine {

double tsfn(double phi, double sphi, double e) noexcept;
double sinhpsi2tanphi(double taup, double e) noexcept;
double phi2(double ts, double e) noexcept;

}  // namespace meridra::engine
