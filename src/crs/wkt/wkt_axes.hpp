// Reading the AXIS elements of a WKT CRS where they change the meaning of coordinates: the order and
// directions of geographic axes (longitude first, a latitude counted south), the directions of map axes (a
// grid counted west and south), the unit of geographic, geocentric and vertical axes, and a vertical axis
// pointing down. Names of axes are not kept: the model uses its own.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "crs/coordinate_system.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Geographic axes (2-D or 3-D) as the CRS node's AXIS children order them and point them (a latitude
// counted south, a longitude counted west, a height counted down), in the angular unit of the latitude or
// longitude axis (WKT2 ANGLEUNIT inside AXIS) or of the CRS (WKT1 UNIT, WKT2 ANGLEUNIT among its children);
// a height axis's unit is its own. `keyword` is the CRS node's (GEOGCRS, BASEGEOGCRS, GEOGCS ...). Kind
// InvalidCrs, naming the unit, where the latitude and longitude are stated in a length (LENGTHUNIT, or a
// UNIT named as one: "metre"), which read as an angle unit would take the values for radians.
engine::OpResult<CoordinateSystem> wkt_geographic_axes(const WktChildren& children, std::string_view keyword,
                                                       bool three_d);
// Geocentric X, Y, Z in the length unit of the first axis (WKT2 LENGTHUNIT inside AXIS) or of the CRS (WKT1
// UNIT, WKT2 LENGTHUNIT among its children): a GEOCCS in kilometres states every value in kilometres.
CoordinateSystem wkt_geocentric_axes(const WktChildren& children);
// The unit node of the axes, one of `keywords`: the first axis's own unit, else the one standing among the
// CRS's children; none without one.
const WktNode* wkt_axes_unit(const WktChildren& children, std::initializer_list<std::string_view> keywords);
// The directions the AXIS children state, in their order (Unspecified for one the model does not name).
std::vector<AxisDirection> wkt_axis_directions(const WktChildren& children);
// Whether the children state no AXIS, or just two, east then north: the map axes of most projected CRSs (an
// ESRI text states none), told in one walk, whatever their unit.
bool wkt_axes_east_north_or_none(const WktChildren& children);
// The ellipsoidal height of a projected CRS with three axes: a third AXIS pointing up, in its own
// LENGTHUNIT or UNIT, else in `unit` (the CRS's); none without one.
std::optional<Axis> wkt_height_axis(const WktChildren& children, const UnitOfMeasure& unit);
// One vertical axis: a depth when the AXIS points down, in the LENGTHUNIT of the axis or of the CRS.
CoordinateSystem wkt_vertical_axes(const WktChildren& children);

}  // namespace meridra::crs
