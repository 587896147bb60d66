// The WKT bodies of the WKT1 geographic and geocentric CRSs, the WKT2 vertical and temporal CRSs, and
// the abridged transformation of a bound CRS (read into the position-vector Towgs84 record: metres,
// arc-seconds, parts per million). Pure functions.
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
// None when no translation, rotation or scale parameter is named. Coordinate-frame rotations (by
// METHOD name or EPSG code) are turned into position-vector ones; parameter units are honoured.
std::optional<Towgs84> wkt_abridged_transformation(const WktChildren& children);
// The name of the abridged transformation's METHOD when it is not a Helmert-type shift (geocentric
// translations, position vector, coordinate frame, Molodensky), by name or EPSG code: a grid file, say,
// which no towgs84 can stand for. None for a Helmert-type method and when there is no METHOD.
std::optional<std::string> wkt_abridged_foreign_method(const WktChildren& children);

}  // namespace meridra::crs
