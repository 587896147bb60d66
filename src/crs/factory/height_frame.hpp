// Heights as the operations take them: in metres, positive up (the ellipsoidal height of a geographic 3D
// CRS, the gravity-related height that a geoid model gives). A vertical CRS, or the vertical part of a
// compound CRS, in another unit or counting depth downwards, and a geographic CRS string whose heights are
// in another unit ("+vunits"), has its values turned into that height where a pipeline starts from it, and
// back where a pipeline ends in it. Pure functions of the CRS.
#pragma once

#include <string>
#include <vector>

#include "crs/crs.hpp"

namespace meridra::crs {

// The vertical axis of a Vertical CRS, of the first Vertical component of a Compound CRS (nested ones
// included), or the ellipsoidal height axis of a geographic 3D CRS; none for every other kind. Bound CRSs
// count as their source.
std::optional<Axis> vertical_axis_of(const Crs& crs);

// The steps from the CRS's own height values to metres up: a unit conversion unless the unit is the metre,
// then the sign change of a depth. Empty when nothing changes, or when the CRS has no vertical axis.
std::vector<std::string> height_to_operation_steps(const Crs& crs);
// The steps back from metres up to the CRS's own height values: the inverse of the steps above.
std::vector<std::string> height_from_operation_steps(const Crs& crs);

}  // namespace meridra::crs
