// What a built step can be asked about its scale factors, computed when asked: whether the scale factors
// of a projection step depend on the ellipsoid's shape, and whether its differentiable companion may be
// trusted. Compiling a step does neither (nothing that runs a step needs them). Both are pure functions
// of the step; callable from any thread.
#pragma once

#include <memory>

#include "engine/core/ad_projection.hpp"
#include "engine/core/param_list.hpp"
#include "engine/core/pj.hpp"

namespace meridra::engine {

// The eccentricity squared to use for the step's scale factors. `params` are the parameters the step was
// built from. For a projection step on an ellipsoid, the projection is built again on the sphere of
// radius a and both are compared at fixed sample points: when at least one sample compares and none
// differs, the formulas ignore the ellipsoid's shape and the answer is 0. Otherwise, for a twin that
// cannot be built, and for every step that is not a projection, it is the ellipsoid's es (0 on a sphere).
double factors_eccentricity(const Pj& step, const ParamList& params);

// The step's differentiable companion when, at the first sample point where both can be evaluated, the
// meridian and parallel scales from its derivatives agree with finite differences of the step's
// operation; null when they disagree, when no sample can be evaluated, or when the step has none.
std::shared_ptr<const AdProjection> checked_companion(const Pj& step);

}  // namespace meridra::engine
