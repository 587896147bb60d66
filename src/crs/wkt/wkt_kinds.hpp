// The WKT bodies of the WKT1 geographic and geocentric CRSs and the WKT2 vertical and temporal CRSs. Pure
// functions.
#pragma once

#include <optional>
#include <string>

#include "crs/crs.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

engine::OpResult<Crs> wkt_geogcs_to_crs(const WktChildren& children);
engine::OpResult<Crs> wkt_geoccs_to_crs(const WktChildren& children);
engine::OpResult<Crs> wkt_vertcrs_to_crs(const WktChildren& children);
Crs wkt_timecrs_to_crs(const WktChildren& children);

}  // namespace meridra::crs
