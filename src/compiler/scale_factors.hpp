// Scale distortion of a projection: by finite differences of its forward (numeric_factors) and from the
// four partial derivatives of a differentiable companion (factors_from_partials).
#pragma once

#include "engine/core/coord_operation.hpp"

namespace meridra::engine {

struct ScaleFactors {
  double h, k, s, omega, a, b, thetap, conv;
  double x_l, x_p, y_l, y_p;
};

struct AnalyticFactors {
  double h, k, s, omega, conv;
  double x_l, x_p, y_l, y_p;
};

// Kind InvalidCoord when |phi| exceeds pi/2 by more than 1e-12; errors of the operation are returned.
OpResult<ScaleFactors> numeric_factors(const CoordOperation& op, double lam, double phi, double es, double one_es);

AnalyticFactors factors_from_partials(double x_l, double x_p, double y_l, double y_p, double phi, double a,
                                      double es) noexcept;

}  // namespace meridra::engine
