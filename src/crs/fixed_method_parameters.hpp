// Parameters that a projection method fixes: values the EPSG method defines among its parameters but
// that the projection takes as constants of its own rather than reading them. A description of a CRS
// states them with its other parameters, so that a reader that does read them gets the same projection.
// Constant data; any thread.
#pragma once

#include <string_view>
#include <vector>

#include "crs/conversion.hpp"

namespace meridra::crs {

// The fixed parameters of the projection with this PROJ keyword, by their EPSG names, in the EPSG order:
// for the Krovak Modified ("mod_krovak", both orientations) the two ordinates of the evaluation point
// (metres) and the coefficients C1 to C10 of its grid correction; empty for every other projection.
std::vector<ConversionParameter> fixed_method_parameters(std::string_view proj_keyword);

}  // namespace meridra::crs
