/*
 * Merges the height axis of a WKT1 VERT_CS into a copy of a two-dimensional horizontal CRS, or
 * builds the error that says why it cannot. The merge does not test the datum type itself, so a
 * caller has to ask the predicate first. Its refusals go through the same message builder that
 * callers can use for a VERT_CS standing elsewhere.
 */
#include "crs/wkt/wkt_ellipsoidal_heights.hpp"

#include <string>
#include <utility>

#include "common/quoted.hpp"
#include "crs/coordinate_system.hpp"
#include "crs/wkt/wkt_axes.hpp"
#include "crs/wkt/wkt_elements.hpp"

namespace meridra::crs {

using engine::OpError;

namespace {

// The type OGC's WKT1 gives a vertical datum of heights above the ellipsoid.
constexpr double kEllipsoidalDatumType = 2002;

// VERT_CS["name"] with its VERT_DATUM["name",2002], as the message shows them.
std::string shown(const WktChildren& vert_cs) {
  // The 2002 is written out, not read from the node, so the text is true only of a VERT_CS that
  // passed wkt1_states_ellipsoidal_heights.
  std::string datum = "VERT_DATUM";
  if (const WktNode* node = wkt_find_child(vert_cs, {"VERT_DATUM"})) {
    datum += "[" + common::quoted(wkt_name_or(node->children, "")) + ",2002]";
  }
  return "VERT_CS[" + common::quoted(wkt_name_or(vert_cs, "")) + "] on " + datum;
}

constexpr const char* kWhatToWrite =
    "write the geographic 3D CRS of the datum (\"EPSG:4979\" for WGS 84; its GEOGCRS with an ellipsoidal CS of 3 "
    "axes), or a COMPD_CS of one two-dimensional GEOGCS or PROJCS and this VERT_CS";

}  // namespace

bool wkt1_states_ellipsoidal_heights(const WktChildren& vert_cs) {
  const WktNode* datum = wkt_find_child(vert_cs, {"VERT_DATUM"});
  // A datum without a number compares unequal to 2002, so it counts as an ordinary vertical datum.
  return datum != nullptr && wkt_first_number(datum->children) == kEllipsoidalDatumType;
}

OpError wkt1_ellipsoidal_heights_refused(const WktChildren& vert_cs, const std::string& where) {
  return OpError::invalid_crs("WKT: " + shown(vert_cs) +
                              " states heights above an ellipsoid (the vertical datum type 2002, ellipsoidal), "
                              "which no vertical CRS holds, " + where + ": " + kWhatToWrite);
}

engine::OpResult<Crs> wkt1_with_ellipsoidal_heights(const Crs& horizontal, const WktChildren& vert_cs) {
  const CoordinateSystem heights = wkt_vertical_axes(vert_cs);
  const Axis& height = heights.axes.front();
  if (height.direction != AxisDirection::Up) {
    return common::Err{wkt1_ellipsoidal_heights_refused(vert_cs, "and counts them down")};
  }
  // A geocentric CRS is built from a GeodeticCrs too, so the pointer alone does not settle it and
  // the kind is checked as well. The axis count keeps a CRS that already has a height from gaining
  // a second one.
  if (const GeodeticCrs* geographic = horizontal.as_geodetic();
      geographic != nullptr && horizontal.kind() == CrsKind::Geographic &&
      geographic->coordinate_system.axes.size() == 2) {
    GeodeticCrs three_d = *geographic;
    // Only the unit is taken from the VERT_CS, so heights in feet stay in feet beside axes in
    // degrees. The kind has to change together with the axes.
    three_d.coordinate_system.axes.push_back(ellipsoidal_height_axis(height.unit));
    three_d.coordinate_system.kind = CoordinateSystemKind::Ellipsoidal3D;
    three_d.identifier.reset();
    return Crs::geographic(std::move(three_d));
  }
  if (const ProjectedCrs* projected = horizontal.as_projected();
      projected != nullptr && projected->coordinate_system.axes.size() == 2) {
    ProjectedCrs three_d = *projected;
    three_d.coordinate_system = with_ellipsoidal_height(std::move(three_d.coordinate_system), height.unit);
    three_d.identifier.reset();
    return Crs(std::move(three_d));
  }
  return common::Err{wkt1_ellipsoidal_heights_refused(
      vert_cs, "beside " + common::quoted(horizontal.name()) + ", which is no two-dimensional GEOGCS or PROJCS")};
}

}  // namespace meridra::crs
