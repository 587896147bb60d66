// The ellipsoid a parameter list describes (R, ellps, datum, a, rf, f, es, e, b and the R_* sphere
// choices); GRS80 when the list names none.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/ellipsoid.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::engine {

OpResult<Ellipsoid> init_ellipsoid(const ParamList& params);

// The figure a step of `params` computes on when its own figure is `figure`: the sphere its R_* key
// chooses, else the figure itself (as init_ellipsoid ends with the figure the list describes).
OpResult<Ellipsoid> with_sphere_choice(const ParamList& params, const Ellipsoid& figure);

// True when the list defines its own ellipsoid (any entry with key R, a, ellps, datum, rf, f, es, e or b).
bool has_ellipsoid_params(const ParamList& params) noexcept;

// The R_* key that turns the figure into a sphere (the first present of R_A, R_V, R_a, R_g, R_h, R_lat_a,
// R_lat_g, R_C); none when the list has none.
std::optional<std::string_view> sphere_choice_key(const ParamList& params);

}  // namespace meridra::engine
