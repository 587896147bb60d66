/*
 * Classifies phi0 into an aspect, testing the poles before the equator, and turns an aspect into
 * fixed text that callers need not free.
 */
#include "projections/azimuthal_mode.hpp"

#include <cmath>

#include "engine/core/angles.hpp"

namespace meridra::projections {

AzimuthalMode azimuthal_mode(double phi0) {
  constexpr double kEps = 1e-10;
  if (std::fabs(std::fabs(phi0) - engine::kHalfPi) < kEps) {
    return phi0 < 0 ? AzimuthalMode::SPole : AzimuthalMode::NPole;
  }
  return std::fabs(phi0) < kEps ? AzimuthalMode::Equit : AzimuthalMode::Obliq;
}

const char* azimuthal_mode_name(AzimuthalMode mode) {
  switch (mode) {
    case AzimuthalMode::NPole: return "NPole";
    case AzimuthalMode::SPole: return "SPole";
    case AzimuthalMode::Equit: return "Equit";
    case AzimuthalMode::Obliq: return "Obliq";
  }
  // Reached for a value outside the enumerators, so the function still returns a string.
  return "Obliq";
}

}  // namespace meridra::projections
