// The linear unit a projected CRS gives its coordinates in, wherever the reader left it: in the axes (WKT)
// or only in the PROJ view ("+units=", "+to_meter=", which PROJ-string CRSs keep there).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "crs/crs.hpp"
#include "crs/units.hpp"

namespace meridra::crs {

// Its axes' unit when that is not the metre, else the PROJ view's unit, else the metre.
UnitOfMeasure projected_linear_unit(const ProjectedCrs& crs);

// The size in metres of projected_linear_unit(crs), without naming the unit: every comparison of two maps
// asks it of both.
double projected_linear_factor(const ProjectedCrs& crs);

// The unit of a projection's PROJ parameters as its step reads them: the first "+to_meter=" with a value
// (a size in metres, or a quotient "n/d"; a size of the unit table under that unit's name), else the first
// "+units=" by the unit table; none when neither is given or the one that counts does not read.
std::optional<UnitOfMeasure> proj_view_linear_unit(const std::vector<ProjParam>& params);

// The unit a PROJ unit keyword names ("m", "ft", "us-ft" ...), under the dataset's name for the metre, the
// foot and the US survey foot and the table's description for the others; none for a keyword the table
// does not list.
std::optional<UnitOfMeasure> proj_linear_unit(std::string_view keyword);

}  // namespace meridra::crs
