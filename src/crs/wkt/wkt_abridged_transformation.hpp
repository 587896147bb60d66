// The abridged transformation of a WKT2 BOUNDCRS read into the shift to WGS 84 a datum carries (the
// position-vector Towgs84 record: metres, arc-seconds, parts per million). Its METHOD is judged by its EPSG
// code, else by its whole name: geocentric translations, position vector and coordinate frame (in any
// domain, also the time-specific forms, which are the seven-parameter shift valid at one epoch), and
// Molodensky-Badekas, whose rotation and scale about its evaluation point are the same shift with the
// translation moved by the point. Any other method (a grid file's, a time-dependent one, a full-matrix
// rotation) has no towgs84 form and is refused rather than dropped, as is a parameter the method does not
// have. Pure functions.
#pragma once

#include <optional>
#include <string_view>

#include "crs/datum.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// The children of ABRIDGEDTRANSFORMATION; `crs_name` names the bound CRS in messages. None when no
// translation, rotation or scale parameter is given (a Helmert method with no values states no shift).
// Kind InvalidCrs, saying why, for a method with no towgs84 form, a parameter the method does not have, a
// Molodensky-Badekas shift without its evaluation point, rotations whose sense no METHOD states, and a
// scale difference in unity that is neither a difference nor a factor.
engine::OpResult<std::optional<Towgs84>> wkt_abridged_transformation(const WktChildren& children,
                                                                     std::string_view crs_name);

}  // namespace meridra::crs
