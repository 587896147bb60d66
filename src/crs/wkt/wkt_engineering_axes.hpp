// Reading an engineering CRS's coordinate system from WKT: WKT2's CS element and its AXIS children, WKT1
// LOCAL_CS's UNIT and AXIS children. Each axis keeps its name, abbreviation, direction and unit, in the
// order the text gives: a site grid in feet is not one in metres, nor one counted west, nor one of three
// axes. Pure.
#pragma once

#include "crs/crs.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// The CS type and axes of an ENGCRS or LOCAL_CS node's children, set on `crs`. A text that states no axis
// keeps the model's (x east, y north, in the unit it states or in metres). An axis takes its own unit, else
// the one standing among the CRS's children or in its CS, else the metre; an axis of an ordinal coordinate
// system has none. Kind InvalidCrs for a direction word WKT does not name, and kind NotSupported for a
// direction tied to a meridian or a bearing (MERIDIAN, BEARING), which the model does not keep: either taken
// as something else would make two different CRSs equal.
engine::OpStatus wkt_read_engineering_axes(const WktChildren& children, EngineeringCrs& crs);

// The text an axis is written with in WKT2: "name (abbreviation)", either alone where the other is empty.
std::string wkt2_axis_name(const Axis& axis);

}  // namespace meridra::crs
