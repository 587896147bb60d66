// Whether a datum states a shift to WGS 84 of its own, which its CRS is transformed with rather than by the
// dataset's operations for the datum it names, with or without an EPSG code beside it: one text, one
// answer. Pure function; thread-safe.
#pragma once

#include "crs/datum.hpp"

namespace meridra::crs {

// True for grid files, a towgs84 that moves coordinates (towgs84_moves), and a null shift on a datum other
// than WGS 84 that no engine keyword brings: GDAL's ETRS89 with TOWGS84[0,0,0,0,0,0,0] says that ETRS89 is
// WGS 84 there, on GRS 1980's figure as on any other, which the dataset's operations for ETRS89 need not
// say. A keyword's built-in null shift ("+datum=NAD83", the database's own NAD83 CRSs) and the null shift of
// a datum named WGS 84 state nothing of their own.
bool states_shift_to_wgs84(const GeodeticDatum& datum);

}  // namespace meridra::crs
