// The linear unit a projected CRS gives its coordinates in, wherever the reader left it: in the axes (WKT)
// or only in the PROJ view ("+units=", "+to_meter=", which PROJ-string CRSs keep there).
#pragma once

#include "crs/crs.hpp"
#include "crs/units.hpp"

namespace meridra::crs {

// Its axes' unit when that is not the metre, else the PROJ view's first "units"/"to_meter" that reads,
// else the metre.
UnitOfMeasure projected_linear_unit(const ProjectedCrs& crs);

}  // namespace meridra::crs
