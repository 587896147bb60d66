// Newton refinement of an inverse over Dual values: from a closed-form start (lam, phi), iterate the companion's
// forward until it reproduces (x, y) to 1e-10. Kind OutsideProjectionDomain for a singular Jacobian, kind
// NoConvergence when 50 iterations do not converge; errors of the forward are returned.
#pragma once

#include <functional>

#include "engine/core/dual.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::projections {

using DualForward = std::function<engine::OpResult<engine::DualPair>(engine::Dual lam, engine::Dual phi)>;

// The result carries lam and phi with all derivatives 0.
engine::OpResult<engine::DualPair> refine_inverse_dual(const DualForward& fwd_dual, double x, double y, double lam,
                                               double phi);

// The conformal and authalic helpers over Dual values.
engine::Dual tsfn_dual(engine::Dual phi, engine::Dual sinphi, double e);
engine::Dual qsfn_dual(engine::Dual sinphi, double e, double one_es);

}  // namespace meridra::projections
