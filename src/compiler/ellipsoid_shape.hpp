// The figure that the shape parameters of an operation or CRS text give: a sphere's radius "R", or the
// semi-major axis "a" with the first given of "rf", "f", "es", "e" and "b", on top of a named base ("ellps",
// or a datum's ellipsoid) whose axis and eccentricity they replace. The step compiler and the PROJ CRS
// reader share it, so that one text makes one figure in both. Every refusal is kind IllegalArgValue and
// names the parameter as written: an impossible shape is never taken as some other one (a flattening of 2
// has the squared eccentricity 2f - f² = 0 of a sphere). Pure functions.
#pragma once

#include <optional>

#include "engine/core/checked_params.hpp"
#include "engine/core/ellipsoid.hpp"

namespace meridra::engine {

// The sphere of "+R="; none when the key is absent.
OpResult<std::optional<Ellipsoid>> sphere_of_radius(const CheckedParams& params);

// How the figure keeps its shape: `Derived` computes everything from (a, es) as a step does; `AsWritten`
// also keeps the given "rf", "f" or "b" (the ellipsoid's literal value), for a CRS writer to give back.
enum class ShapeForm { Derived, AsWritten };

// The figure of "a" and the shape keys over `base`; none when the text gives neither "a" nor a shape key, so
// that the base, or the reader's own default when there is none, stands unchanged. Without a base the
// semi-major axis defaults to 6378137 m for a shape given alone; "b" needs "a" or a base.
OpResult<std::optional<Ellipsoid>> shaped_ellipsoid(const CheckedParams& params, const std::optional<Ellipsoid>& base,
                                                    ShapeForm form);

// Kind InvalidEllipsoid naming the "ellps" parameter: a name that is not a built-in ellipsoid.
OpError unknown_ellipsoid_name(const ParamList& params);

}  // namespace meridra::engine
