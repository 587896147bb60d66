/*
 * Translates axis directions to and from their display text, compares axes and coordinate systems,
 * and builds the standard axis sets. One switch holds the texts for both ways of translating,
 * since the lookup by word searches through it. Two-axis systems start as an empty shell with room
 * reserved, which the caller then fills; the others are braced lists or changes to a system passed
 * in. The order in which axes are added matters, because comparison goes position by position.
 */
#include "crs/coordinate_system.hpp"

#include <cmath>
#include <utility>

#include "common/ascii_case.hpp"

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
    case AxisDirection::NorthNorthEast: return "northNorthEast";
    case AxisDirection::NorthEast: return "northEast";
    case AxisDirection::EastNorthEast: return "eastNorthEast";
    case AxisDirection::EastSouthEast: return "eastSouthEast";
    case AxisDirection::SouthEast: return "southEast";
    case AxisDirection::SouthSouthEast: return "southSouthEast";
    case AxisDirection::SouthSouthWest: return "southSouthWest";
    case AxisDirection::SouthWest: return "southWest";
    case AxisDirection::WestSouthWest: return "westSouthWest";
    case AxisDirection::WestNorthWest: return "westNorthWest";
    case AxisDirection::NorthWest: return "northWest";
    case AxisDirection::NorthNorthWest: return "northNorthWest";
    case AxisDirection::Forward: return "forward";
    case AxisDirection::Aft: return "aft";
    case AxisDirection::Port: return "port";
    case AxisDirection::Starboard: return "starboard";
    case AxisDirection::Clockwise: return "clockwise";
    case AxisDirection::CounterClockwise: return "counterClockwise";
    case AxisDirection::DisplayRight: return "displayRight";
    case AxisDirection::DisplayLeft: return "displayLeft";
    case AxisDirection::DisplayUp: return "displayUp";
    case AxisDirection::DisplayDown: return "displayDown";
  }
  // Reached only by a value that is no enumerator, such as one cast from an integer. As the switch
  // has no default label, compilers that warn about unhandled enumerators can point out a
  // direction added without a text.
  return "unspecified";
}

// Searches by casting 0, 1, 2 and so on back to directions, which needs the enumerators to stay
// contiguous from zero with DisplayDown last; one added after it would not be found. "NORTHEAST"
// gives NorthEast, and "unspecified" gives Unspecified rather than none.
std::optional<AxisDirection> axis_direction_named(std::string_view word) noexcept {
  // Every enumerator, from the first to the last.
  constexpr int kCount = static_cast<int>(AxisDirection::DisplayDown) + 1;
  for (int i = 0; i < kCount; ++i) {
    const auto d = static_cast<AxisDirection>(i);
    if (common::equals_ignore_ascii_case(word, axis_direction_text(d))) return d;
  }
  return std::nullopt;
}

std::optional<AxisDirection> opposite_direction(AxisDirection direction) noexcept {
  using D = AxisDirection;
  static constexpr std::pair<D, D> kOpposites[] = {
      {D::North, D::South},
      {D::East, D::West},
      {D::Up, D::Down},
      {D::Future, D::Past},
      {D::ColumnPositive, D::ColumnNegative},
      {D::RowPositive, D::RowNegative},
      {D::Towards, D::AwayFrom},
      {D::NorthNorthEast, D::SouthSouthWest},
      {D::NorthEast, D::SouthWest},
      {D::EastNorthEast, D::WestSouthWest},
      {D::EastSouthEast, D::WestNorthWest},
      {D::SouthEast, D::NorthWest},
      {D::SouthSouthEast, D::NorthNorthWest},
      {D::Forward, D::Aft},
      {D::Port, D::Starboard},
      {D::Clockwise, D::CounterClockwise},
      {D::DisplayRight, D::DisplayLeft},
      {D::DisplayUp, D::DisplayDown},
  };
  // Each pair is stored once and tried from both ends: South matches the second half of the first
  // entry and gives North.
  for (const auto& [a, b] : kOpposites) {
    if (direction == a) return b;
    if (direction == b) return a;
  }
  return std::nullopt;
}

// Takes the direction before the unit, while the fields of Axis run the other way round; the
// braces follow the fields.
Axis Axis::make(std::string name, std::string abbreviation, AxisDirection direction, UnitOfMeasure unit) {
  return Axis{std::move(name), std::move(abbreviation), std::move(unit), direction};
}

bool unit_sizes_agree(double x, double y) noexcept {
  constexpr double kUnitSize = 1e-10;
  // The tolerance is relative to the larger size. 0.3048006096 and 0.304800609601219 differ by
  // about 1.2e-12, under the allowed 3.0e-11, and agree; 0.3048 and 0.3048006096 differ by about
  // 6.1e-7 and do not. Two zeros agree only because the test is <= and not <. A NaN on either side
  // makes the difference NaN, and the comparison is then false.
  return std::fabs(x - y) <= kUnitSize * std::fmax(std::fabs(x), std::fabs(y));
}

bool axis_agrees(const Axis& a, const Axis& b) noexcept {
  // The kind has to match as well as the size: an angular unit of factor 1 would otherwise pass
  // for a linear unit of factor 1.
  return a.direction == b.direction && a.unit.kind == b.unit.kind && unit_sizes_agree(a.unit.factor, b.unit.factor);
}

bool axes_agree(const CoordinateSystem& a, const CoordinateSystem& b) noexcept {
  // Must come before the loop, which indexes b by a's count. The systems' own kinds are not
  // compared, so only the axes decide, and two systems without axes agree.
  if (a.axes.size() != b.axes.size()) return false;
  for (std::size_t i = 0; i < a.axes.size(); ++i) {
    if (!axis_agrees(a.axes[i], b.axes[i])) return false;
  }
  return true;
}

namespace {

Axis latitude() { return Axis::make("Latitude", "Lat", AxisDirection::North, unit_degree()); }
Axis longitude() { return Axis::make("Longitude", "Lon", AxisDirection::East, unit_degree()); }

// A coordinate system of two axes, made where its list keeps them: a list written out in braces would be
// copied, axis by axis, and an axis moved in is copied too, its short texts kept in their own room.
CoordinateSystem two_axes(CoordinateSystemKind kind) {
  CoordinateSystem out;
  out.kind = kind;
  // Room for both axes up front, so that adding the second does not reallocate and move the first.
  // The system is returned without axes, and the caller must add exactly two to match the kind.
  out.axes.reserve(2);
  return out;
}

}  // namespace

CoordinateSystem geographic_2d_axes() {
  CoordinateSystem out = two_axes(CoordinateSystemKind::Ellipsoidal2D);
  // The arguments follow the field order of Axis, unit before direction, and build the axis
  // directly in the vector.
  out.axes.emplace_back("Latitude", "Lat", unit_degree(), AxisDirection::North);
  out.axes.emplace_back("Longitude", "Lon", unit_degree(), AxisDirection::East);
  return out;
}

CoordinateSystem geographic_3d_axes() {
  return {{latitude(), longitude(), ellipsoidal_height_axis(unit_metre())}, CoordinateSystemKind::Ellipsoidal3D};
}

Axis ellipsoidal_height_axis(UnitOfMeasure unit) {
  return Axis::make("Ellipsoidal height", "h", AxisDirection::Up, std::move(unit));
}

CoordinateSystem with_ellipsoidal_height(CoordinateSystem map_axes, UnitOfMeasure unit) {
  // The caller must pass two map axes: the height goes at the end without a count check, so the
  // result has three axes only if two came in.
  map_axes.axes.push_back(ellipsoidal_height_axis(std::move(unit)));
  // Geocentric axes carry this kind too, so the kind alone does not tell a map with a height from
  // X, Y, Z; the axis directions do.
  map_axes.kind = CoordinateSystemKind::Cartesian3D;
  return map_axes;
}

CoordinateSystem easting_northing_metre_axes() { return easting_northing_axes("metre", 1.0); }

CoordinateSystem easting_northing_axes(std::string unit_name, double factor) {
  return planar_axes(AxisDirection::East, AxisDirection::North,
                     UnitOfMeasure{std::move(unit_name), factor, UnitKind::Linear});
}

namespace {

// A map axis put at the end of `axes`, made there.
void add_planar_axis(std::vector<Axis>& axes, AxisDirection direction, const UnitOfMeasure& unit) {
  switch (direction) {
    case AxisDirection::East: axes.emplace_back("Easting", "E", unit, direction); return;
    case AxisDirection::West: axes.emplace_back("Westing", "W", unit, direction); return;
    case AxisDirection::North: axes.emplace_back("Northing", "N", unit, direction); return;
    case AxisDirection::South: axes.emplace_back("Southing", "S", unit, direction); return;
    default: break;
  }
  // A direction without a map name of its own uses its text as both name and abbreviation:
  // NorthEast gives "northEast" twice.
  const std::string text(axis_direction_text(direction));
  axes.emplace_back(text, text, unit, direction);
}

std::optional<AxisDirection> proj_axis_letter(char c) {
  switch (c) {
    case 'e': return AxisDirection::East;
    case 'w': return AxisDirection::West;
    case 'n': return AxisDirection::North;
    case 's': return AxisDirection::South;
    default: return std::nullopt;
  }
}

bool is_east_west(AxisDirection d) { return d == AxisDirection::East || d == AxisDirection::West; }

}  // namespace

CoordinateSystem planar_axes(AxisDirection first, AxisDirection second, UnitOfMeasure unit) {
  CoordinateSystem out = two_axes(CoordinateSystemKind::Cartesian2D);
  add_planar_axis(out.axes, first, unit);
  add_planar_axis(out.axes, second, unit);
  return out;
}

std::optional<CoordinateSystem> planar_axes_of_proj_axis(std::string_view axis, UnitOfMeasure unit) {
  // Guards the reads of axis[0] and axis[1]. Letters after the second are not looked at, so "neu"
  // and "ne" give the same axes.
  if (axis.size() < 2) return std::nullopt;
  const std::optional<AxisDirection> first = proj_axis_letter(axis[0]);
  const std::optional<AxisDirection> second = proj_axis_letter(axis[1]);
  // The letters yield just four directions, so one that is not east-west is north-south. "en"
  // compares true with false and passes; "ew" (true, true) and "ns" (false, false) are refused.
  // Both optionals are tested before they are dereferenced.
  if (!first || !second || is_east_west(*first) == is_east_west(*second)) return std::nullopt;
  return planar_axes(*first, *second, std::move(unit));
}

CoordinateSystem with_linear_unit(CoordinateSystem cs, UnitOfMeasure unit) {
  for (Axis& a : cs.axes) {
    // Angular axes keep their unit: of latitude, longitude and ellipsoidal height, only the height
    // changes. The unit is copied, not moved, since several axes may take it.
    if (a.unit.kind == UnitKind::Linear) a.unit = unit;
  }
  return cs;
}

CoordinateSystem geocentric_axes(const UnitOfMeasure& unit) {
  return {{Axis::make("Geocentric X", "X", AxisDirection::GeocentricX, unit),
           Axis::make("Geocentric Y", "Y", AxisDirection::GeocentricY, unit),
           Axis::make("Geocentric Z", "Z", AxisDirection::GeocentricZ, unit)},
          CoordinateSystemKind::Cartesian3D};
}

CoordinateSystem gravity_height_metre_axes() { return gravity_height_axis_list(unit_metre()); }

CoordinateSystem gravity_height_axis_list(UnitOfMeasure unit) {
  return {{Axis::make("Gravity-related height", "H", AxisDirection::Up, std::move(unit))},
          CoordinateSystemKind::Vertical};
}

CoordinateSystem depth_axis_list(UnitOfMeasure unit) {
  // Shares the Vertical kind with the gravity-related height; the Down direction is what makes
  // axes_agree tell a depth from a height.
  return {{Axis::make("Depth", "D", AxisDirection::Down, std::move(unit))}, CoordinateSystemKind::Vertical};
}

}  // namespace meridra::crs
