#include "crs/wkt/wkt_axes.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "crs/units.hpp"

namespace meridra::crs {

namespace {

std::vector<const WktNode*> axis_nodes(const WktChildren& children) {
  std::vector<const WktNode*> out;
  for (const WktNode* node : wkt_children_named(children, "AXIS")) out.push_back(node);
  return out;
}

AxisDirection direction_of(const WktNode& axis) {
  auto word = wkt_first_word(axis.children);
  if (!word.has_value()) return AxisDirection::Unspecified;
  for (AxisDirection d : {AxisDirection::North, AxisDirection::South, AxisDirection::East, AxisDirection::West,
                          AxisDirection::Up, AxisDirection::Down}) {
    if (common::equals_ignore_ascii_case(*word, axis_direction_text(d))) return d;
  }
  return AxisDirection::Unspecified;
}

bool is_east_west(AxisDirection d) { return d == AxisDirection::East || d == AxisDirection::West; }
bool is_north_south(AxisDirection d) { return d == AxisDirection::North || d == AxisDirection::South; }

// The unit node of the axes: the first axis's own unit, else the one standing among the CRS's children.
const WktNode* axes_unit(const WktChildren& children, const std::vector<const WktNode*>& axes,
                         std::initializer_list<std::string_view> keywords) {
  for (const WktNode* axis : axes) {
    if (const WktNode* unit = wkt_find_child(axis->children, keywords)) return unit;
  }
  return wkt_find_child(children, keywords);
}

// The horizontal axes are swapped when the text lists them the other way round from the model's order.
bool swapped(const std::vector<const WktNode*>& axes, bool (*first_is)(AxisDirection),
             bool (*second_is)(AxisDirection)) {
  return axes.size() >= 2 && first_is(direction_of(*axes[0])) && second_is(direction_of(*axes[1]));
}

}  // namespace

const WktNode* wkt_axes_unit(const WktChildren& children, std::initializer_list<std::string_view> keywords) {
  return axes_unit(children, axis_nodes(children), keywords);
}

CoordinateSystem wkt_geographic_axes(const WktChildren& children, bool three_d) {
  CoordinateSystem cs = three_d ? geographic_3d_axes() : geographic_2d_axes();
  const std::vector<const WktNode*> axes = axis_nodes(children);
  if (const WktNode* unit = axes_unit(children, axes, {"ANGLEUNIT", "UNIT"})) {
    auto factor = wkt_first_number(unit->children);
    // Within rounding of one degree the unit stays the model's degree (WKT rounds it to 16 decimals).
    if (factor.has_value() && *factor > 0 && std::fabs(*factor / kDegToRad - 1) > 1e-12) {
      UnitOfMeasure angular{wkt_name_or(unit->children, "unknown"), *factor, UnitKind::Angular};
      cs.axes[0].unit = angular;
      cs.axes[1].unit = angular;
    }
  }
  // The ellipsoidal height keeps its own length unit (a height in feet beside angles in degrees).
  const WktNode* height_unit = three_d && axes.size() >= 3 ? wkt_find_child(axes[2]->children, {"LENGTHUNIT", "UNIT"})
                                                            : nullptr;
  if (height_unit != nullptr) {
    auto factor = wkt_first_number(height_unit->children);
    if (factor.has_value() && *factor > 0 && std::isfinite(*factor) && std::fabs(*factor - 1) >= 1e-15) {
      cs.axes[2].unit = UnitOfMeasure{wkt_name_or(height_unit->children, "unknown"), *factor, UnitKind::Linear};
    }
  }
  if (swapped(axes, is_east_west, is_north_south)) std::swap(cs.axes[0], cs.axes[1]);
  // Each axis counts the way its text says: a latitude counted south, a longitude counted west, a height
  // counted down (a depth) place every value on the other side of the origin.
  for (std::size_t i = 0; i < cs.axes.size() && i < axes.size(); ++i) {
    const AxisDirection stated = direction_of(*axes[i]);
    AxisDirection& direction = cs.axes[i].direction;
    if ((direction == AxisDirection::North && stated == AxisDirection::South) ||
        (direction == AxisDirection::East && stated == AxisDirection::West) ||
        (direction == AxisDirection::Up && stated == AxisDirection::Down)) {
      direction = stated;
    }
  }
  return cs;
}

CoordinateSystem wkt_geocentric_axes(const WktChildren& children) {
  const std::vector<const WktNode*> axes = axis_nodes(children);
  const WktNode* unit = axes_unit(children, axes, {"LENGTHUNIT", "UNIT"});
  const std::optional<double> factor = unit != nullptr ? wkt_first_number(unit->children) : std::nullopt;
  // X, Y and Z share the unit; within rounding of one it stays the model's metre.
  if (!factor.has_value() || !(*factor > 0) || !std::isfinite(*factor) || std::fabs(*factor - 1) < 1e-15) {
    return geocentric_axes();
  }
  return geocentric_axes(UnitOfMeasure{wkt_name_or(unit->children, "unknown"), *factor, UnitKind::Linear});
}

std::vector<AxisDirection> wkt_axis_directions(const WktChildren& children) {
  std::vector<AxisDirection> out;
  for (const WktNode* axis : axis_nodes(children)) out.push_back(direction_of(*axis));
  return out;
}

std::optional<Axis> wkt_height_axis(const WktChildren& children, const UnitOfMeasure& unit) {
  const std::vector<const WktNode*> axes = axis_nodes(children);
  if (axes.size() != 3 || direction_of(*axes[2]) != AxisDirection::Up) return std::nullopt;
  UnitOfMeasure own = unit;
  if (const WktNode* node = wkt_find_child(axes[2]->children, {"LENGTHUNIT", "UNIT"})) {
    auto factor = wkt_first_number(node->children);
    if (factor.has_value() && *factor > 0 && std::isfinite(*factor)) {
      own = std::fabs(*factor - 1) < 1e-15 ? unit_metre()
                                            : UnitOfMeasure{wkt_name_or(node->children, "unknown"), *factor,
                                                            UnitKind::Linear};
    }
  }
  return ellipsoidal_height_axis(std::move(own));
}

CoordinateSystem wkt_vertical_axes(const WktChildren& children) {
  const std::vector<const WktNode*> axes = axis_nodes(children);
  UnitOfMeasure unit = unit_metre();
  if (const WktNode* node = axes_unit(children, axes, {"LENGTHUNIT", "UNIT"})) {
    auto factor = wkt_first_number(node->children);
    if (factor.has_value() && *factor > 0 && std::fabs(*factor - 1) >= 1e-15) {
      unit = UnitOfMeasure{wkt_name_or(node->children, "unknown"), *factor, UnitKind::Linear};
    }
  }
  if (!axes.empty() && direction_of(*axes[0]) == AxisDirection::Down) return depth_axis_list(unit);
  return gravity_height_axis_list(unit);
}

}  // namespace meridra::crs
