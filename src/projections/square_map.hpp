// The conformal map of the sphere into a square through the elliptic integral of the first kind with
// modulus squared 1/2, shared by the Adams/Guyou/Peirce projections and Spilhaus, and the Newton
// inversion with a finite-difference Jacobian that their inverses use. Pure functions.
#pragma once

#include <functional>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::projections {

// F(m | 1/2) by a Chebyshev series in m.
double ellint_f_half(double m);

// The two elliptic coordinates of the angles a and b (m from a + b, n from a - b), before the signs.
struct SquareArgs {
  double m, n;
};
SquareArgs square_args(double a, double b);

// Newton's method on forward(lam, phi) = (x, y) with a finite-difference Jacobian, started at `start`. Steps are
// clamped to 0.3 and the estimate to the globe. The Jacobian is refreshed on the first pass and whenever a residual
// exceeds 1e-6; a zero determinant keeps the previous one (zero at first). Succeeds when both residuals are below
// 1e-10 within `max_passes` evaluations; otherwise kind OutsideProjectionDomain. Errors of the forward are returned
// unchanged.
engine::OpResult<engine::Coord2> newton_inverse_2d(
    const std::function<engine::OpResult<engine::Coord2>(engine::Coord2)>& forward, engine::Coord2 target,
    engine::Coord2 start, int max_passes);

}  // namespace meridra::projections
