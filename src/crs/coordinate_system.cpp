#include "crs/coordinate_system.hpp"

#include <utility>

namespace meridra::crs {

std::string_view axis_direction_text(AxisDirection direction) noexcept {
  switch (direction) {
    case AxisDirection::North: return "north";
    case AxisDirection::South: return "south";
    case AxisDirection::East: return "east";
    case AxisDirection::West: return "west";
    case AxisDirection::Up: return "up";
    case AxisDirection::Down: return "down";
    case AxisDirection::GeocentricX: return "geocentricX";
    case AxisDirection::GeocentricY: return "geocentricY";
    case AxisDirection::GeocentricZ: return "geocentricZ";
    case AxisDirection::Future: return "future";
    case AxisDirection::Past: return "past";
    case AxisDirection::Unspecified: return "unspecified";
    case AxisDirection::ColumnPositive: return "columnPositive";
    case AxisDirection::ColumnNegative: return "columnNegative";
    case AxisDirection::RowPositive: return "rowPositive";
    case AxisDirection::RowNegative: return "rowNegative";
    case AxisDirection::Towards: return "towards";
    case AxisDirection::AwayFrom: return "awayFrom";
  }
  return "unspecified";
}

Axis Axis::make(std::string name, std::string abbreviation, AxisDirection direction, UnitOfMeasure unit) {
  return Axis{std::move(name), std::move(abbreviation), std::move(unit), direction};
}

namespace {

Axis latitude() { return Axis::make("Latitude", "Lat", AxisDirection::North, unit_degree()); }
Axis longitude() { return Axis::make("Longitude", "Lon", AxisDirection::East, unit_degree()); }

}  // namespace

CoordinateSystem geographic_2d_axes() {
  return {{latitude(), longitude()}, CoordinateSystemKind::Ellipsoidal2D};
}

CoordinateSystem geographic_3d_axes() {
  return {{latitude(), longitude(), Axis::make("Ellipsoidal height", "h", AxisDirection::Up, unit_metre())},
          CoordinateSystemKind::Ellipsoidal3D};
}

CoordinateSystem easting_northing_metre_axes() { return easting_northing_axes("metre", 1.0); }

CoordinateSystem easting_northing_axes(std::string unit_name, double factor) {
  UnitOfMeasure unit{std::move(unit_name), factor, UnitKind::Linear};
  return {{Axis::make("Easting", "E", AxisDirection::East, unit),
           Axis::make("Northing", "N", AxisDirection::North, unit)},
          CoordinateSystemKind::Cartesian2D};
}

CoordinateSystem geocentric_axes() {
  return {{Axis::make("Geocentric X", "X", AxisDirection::GeocentricX, unit_metre()),
           Axis::make("Geocentric Y", "Y", AxisDirection::GeocentricY, unit_metre()),
           Axis::make("Geocentric Z", "Z", AxisDirection::GeocentricZ, unit_metre())},
          CoordinateSystemKind::Cartesian3D};
}

CoordinateSystem gravity_height_metre_axes() { return gravity_height_axis_list(unit_metre()); }

CoordinateSystem gravity_height_axis_list(UnitOfMeasure unit) {
  return {{Axis::make("Gravity-related height", "H", AxisDirection::Up, std::move(unit))},
          CoordinateSystemKind::Vertical};
}

CoordinateSystem depth_axis_list(UnitOfMeasure unit) {
  return {{Axis::make("Depth", "D", AxisDirection::Down, std::move(unit))}, CoordinateSystemKind::Vertical};
}

}  // namespace meridra::crs
