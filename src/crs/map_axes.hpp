// The map axes of a projected CRS, settled so that they say how its values come. The conversion's PROJ
// view decides the values: the projection gives easting and northing, turned by the conversion's "+axis="
// where it has one (a south- or west-orientated method carries its own: "wsu" for the Transverse Mercator
// (South Orientated), "wnu" for the Lambert Conic Conformal (West Orientated), "swu" for the Krovak).
// Axes that the dataset or a WKT text states point the values: where they point otherwise than the
// method's values (a westing on a method that gives an easting), the values are turned round to them.
// Pure functions.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "crs/conversion.hpp"
#include "crs/coordinate_system.hpp"

namespace meridra::crs {

// One of the four map directions as a dataset or WKT axis names it ("east", "West", "SOUTH"); none for any
// other direction, among them a polar grid's "South along 90°E", whose grid the projection already is.
std::optional<AxisDirection> map_direction_named(std::string_view text) noexcept;

// The two map axes, in `unit`, in the order and directions of the conversion's values, after the values
// are turned to the directions `stated` (in any order; Unspecified for an axis that is not a map direction)
// when these name one east-west and one north-south direction that the values do not already count in.
// The turn is the conversion's "+axis=" (removed for plain easting, northing), the east-west value first;
// without such a statement the values keep their directions and order (the Krovak's southing, westing).
CoordinateSystem settle_map_axes(Conversion& conversion, const std::vector<AxisDirection>& stated,
                                 const UnitOfMeasure& unit);

// The same two map axes with their values in the other order: the conversion's "+axis=" names them so
// (the axis order reversal of a WKT derived projected CRS). Axes that are not one east-west and one
// north-south direction stay as they are.
CoordinateSystem reverse_map_axes(Conversion& conversion, const CoordinateSystem& axes);

// Whether a text that states the CRS's map axes in their order, under the name of its conversion's method,
// is read with its values the other way round: the values of a text's projected CRS come east-west first
// unless the method's own orientation gives them otherwise (the Krovak's southing, westing), so a CRS whose
// "+axis=" puts the northing first ("+axis=neu") is read back easting first from such a text.
bool map_axes_read_reversed(const Conversion& conversion, const CoordinateSystem& axes);

}  // namespace meridra::crs
