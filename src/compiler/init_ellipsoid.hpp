// The ellipsoid a parameter list describes (R, ellps, datum, a, rf, f, es, e, b and the R_* sphere
// choices); GRS80 when the list names none.
#pragma once

#include "engine/core/ellipsoid.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::engine {

OpResult<Ellipsoid> init_ellipsoid(const ParamList& params);

// True when the list defines its own ellipsoid (any entry with key R, a, ellps, datum, rf, f, es, e or b).
bool has_ellipsoid_params(const ParamList& params) noexcept;

}  // namespace meridra::engine
