// Every geodetic datum in a CRS, for the code that changes them all alike: a geographic or geocentric
// CRS's own, a projected CRS's base's, a derived projected CRS's base's base's, and those of a compound
// CRS's components and of a bound CRS's source and target.
#pragma once

#include <functional>

#include "crs/crs.hpp"

namespace meridra::crs {

void for_each_geodetic_datum(Crs& crs, const std::function<void(GeodeticDatum&)>& change);

}  // namespace meridra::crs
