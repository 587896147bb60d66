// Axes and coordinate systems of a CRS, and the built-in axis sets that the readers and the database
// layer attach. Plain values; the axis sets always have the count their kind implies (2, 3, 2, 3, 1).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/units.hpp"

namespace meridra::crs {

enum class AxisDirection {
  North, South, East, West, Up, Down,
  GeocentricX, GeocentricY, GeocentricZ,
  Future, Past, Unspecified,
  ColumnPositive, ColumnNegative, RowPositive, RowNegative,
  Towards, AwayFrom,
  // The other directions WKT2 names, which an engineering CRS's axes may take.
  NorthNorthEast, NorthEast, EastNorthEast, EastSouthEast, SouthEast, SouthSouthEast,
  SouthSouthWest, SouthWest, WestSouthWest, WestNorthWest, NorthWest, NorthNorthWest,
  Forward, Aft, Port, Starboard, Clockwise, CounterClockwise,
  DisplayRight, DisplayLeft, DisplayUp, DisplayDown,
};

// The display text of a direction ("north", "geocentricX", "awayFrom" ...), as WKT and Python show it.
std::string_view axis_direction_text(AxisDirection direction) noexcept;
// The direction whose display text the word is, in any case; none for another word.
std::optional<AxisDirection> axis_direction_named(std::string_view word) noexcept;
// The direction that counts the other way along the same line (north and south, forward and aft, clockwise
// and counter-clockwise); none for the geocentric axes and an unspecified direction, which have none.
std::optional<AxisDirection> opposite_direction(AxisDirection direction) noexcept;

struct Axis {
  std::string name;
  std::string abbreviation;
  UnitOfMeasure unit;
  AxisDirection direction = AxisDirection::Unspecified;

  static Axis make(std::string name, std::string abbreviation, AxisDirection direction, UnitOfMeasure unit);
  bool operator==(const Axis&) const = default;
};

enum class CoordinateSystemKind { Ellipsoidal2D, Ellipsoidal3D, Cartesian2D, Cartesian3D, Vertical };

struct CoordinateSystem {
  std::vector<Axis> axes;
  CoordinateSystemKind kind = CoordinateSystemKind::Ellipsoidal2D;
  bool operator==(const CoordinateSystem&) const = default;
};

// Whether a value means the same in both: as many axes, each pointing the same way in a unit of the same
// kind and size (within 1e-10 of it, the rounding texts give a grad or a US survey foot). Latitude first
// against longitude first, metres against feet, a height against a depth, two axes against three: each
// places a value elsewhere. Names and abbreviations of axes and units are not compared; a size that is no
// number agrees with nothing.
bool axes_agree(const CoordinateSystem& a, const CoordinateSystem& b) noexcept;
// The same for one axis.
bool axis_agrees(const Axis& a, const Axis& b) noexcept;
// Whether two units' sizes are one size within that rounding.
bool unit_sizes_agree(double a, double b) noexcept;

// Latitude, Longitude in degrees (latitude first, as EPSG defines geographic CRSs).
CoordinateSystem geographic_2d_axes();
// Latitude, Longitude in degrees, then ellipsoidal height in metres.
CoordinateSystem geographic_3d_axes();
// "Ellipsoidal height" (h), up, in the unit.
Axis ellipsoidal_height_axis(UnitOfMeasure unit);
// Two map axes and an ellipsoidal height after them in its own unit (a projected CRS string's "+vunits").
CoordinateSystem with_ellipsoidal_height(CoordinateSystem map_axes, UnitOfMeasure unit);
CoordinateSystem easting_northing_metre_axes();
// Easting, Northing in a linear unit of the given name and size in metres.
CoordinateSystem easting_northing_axes(std::string unit_name, double factor);
// Two map axes in the given directions and unit, named by their direction: Easting (E), Westing (W),
// Northing (N), Southing (S); another direction keeps the name of its text.
CoordinateSystem planar_axes(AxisDirection first, AxisDirection second, UnitOfMeasure unit);
// The map axes a PROJ "+axis=" value gives (its first two letters, "wsu" -> west, south), none for a
// value that does not name one east-west and one north-south direction.
std::optional<CoordinateSystem> planar_axes_of_proj_axis(std::string_view axis, UnitOfMeasure unit);
// The same axes in another linear unit.
CoordinateSystem with_linear_unit(CoordinateSystem cs, UnitOfMeasure unit);
// Geocentric X, Y, Z in the length unit (the metre unless a text states another).
CoordinateSystem geocentric_axes(const UnitOfMeasure& unit = unit_metre());
CoordinateSystem gravity_height_metre_axes();
CoordinateSystem gravity_height_axis_list(UnitOfMeasure unit);
CoordinateSystem depth_axis_list(UnitOfMeasure unit);

}  // namespace meridra::crs
