/*
 * Numerical helpers for square maps: an elliptic integral, its arguments, and a general
 * two-dimensional inverse. A forward map passes two angles through square_args, restores the signs
 * and calls ellint_f_half on each result. newton_inverse_2d needs only that forward map as a
 * callable.
 */
#include "projections/square_map.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/series/aatrig.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

// Incomplete elliptic integral of the first kind with parameter 1/2, for |m| up to pi/2, as a
// Chebyshev series summed by Clenshaw's recurrence, highest degree first. The leading factor m
// makes it odd; m = pi/2 gives y = 1 and about 1.8541.
double ellint_f_half(double m) {
  static constexpr double kCoeffs[7] = {-8.58691003636495e-07, 2.02692115653689e-07, 3.12960480765314e-05,
                                        5.30394739921063e-05, -0.0012804644680613,  -0.00575574836830288,
                                        0.0914203033408211};
  double y = m * 0.6366197723675814;  // 2/pi
  y = 2 * y * y - 1;
  double y2 = 2 * y, d1 = 0, d2 = 0;
  for (double c : kCoeffs) {
    double t = d1;
    d1 = y2 * d1 - d2 + c;
    d2 = t;
  }
  return m * (y * d1 - d2 + 1.09587285415519);
}

// Limiting the cosines keeps both roots within 0..1.
SquareArgs square_args(double a, double b) {
  return {engine::aasin(std::sqrt(1 + std::min(std::cos(a + b), 0.0))),
          engine::aasin(std::sqrt(std::fabs(1 - std::max(std::cos(a - b), 0.0))))};
}

OpResult<Coord2> newton_inverse_2d(const std::function<OpResult<Coord2>(Coord2)>& forward, Coord2 target,
                                   Coord2 start, int max_passes) {
  double lam = start.x, phi = start.y;
  double j11 = 0, j12 = 0, j21 = 0, j22 = 0;  // the inverse Jacobian
  for (int pass = 0; pass < max_passes; ++pass) {
    MERIDRA_TRY(Coord2 f, forward(Coord2{lam, phi}));
    double dx = f.x - target.x, dy = f.y - target.y;
    if (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10) return Coord2{lam, phi};
    // Close to the target the last Jacobian is reused, which saves two forward calls.
    if (pass == 0 || std::fabs(dx) > 1e-6 || std::fabs(dy) > 1e-6) {
      // Probing toward zero keeps the point inside the domain, even at lam = pi.
      double hl = lam > 0 ? -1e-6 : 1e-6;
      double hp = phi > 0 ? -1e-6 : 1e-6;
      MERIDRA_TRY(Coord2 f1, forward(Coord2{lam + hl, phi}));
      MERIDRA_TRY(Coord2 f2, forward(Coord2{lam, phi + hp}));
      double xl = (f1.x - f.x) / hl, yl = (f1.y - f.y) / hl;
      double xp = (f2.x - f.x) / hp, yp = (f2.y - f.y) / hp;
      double det = xl * yp - xp * yl;
      // A singular Jacobian leaves the previous inverse in place.
      if (det != 0) {
        j11 = yp / det;
        j12 = -xp / det;
        j21 = -yl / det;
        j22 = xl / det;
      }
    }
    // Steps are limited to 0.3 radians so that a poor Jacobian cannot throw the point far away.
    double dlam = std::clamp(j11 * dx + j12 * dy, -0.3, 0.3);
    lam = std::clamp(lam - dlam, -kPi, kPi);
    double dphi = std::clamp(j21 * dx + j22 * dy, -0.3, 0.3);
    phi = std::clamp(phi - dphi, -kHalfPi, kHalfPi);
  }
  return outside_domain();
}

}  // namespace meridra::projections
